/*
 * Requests compare by value with their data taken as base64 text, so a decoded block equals the
 * same block still held as text.
 */
#include "connector/records.h"

#include "base/base64.h"

namespace tv::connector {

std::string Request::DataText() const { return Block.empty() ? Data : base64::Encode(Block); }

bool Request::operator==(const Request& other) const {
  return RID == other.RID && Cmd == other.Cmd && ID == other.ID && Name == other.Name && Size == other.Size &&
         Offset == other.Offset && Length == other.Length && IDs == other.IDs && DataText() == other.DataText();
}

}  // namespace tv::connector
