#pragma once
// The records that cross the page bridge.

#include <cstdint>
#include <string>
#include <vector>

#include "base/block_buffer.h"

namespace tv::connector {

// One command from the page.
struct Request {
  uint32_t RID = 0;
  std::string Cmd;
  uint32_t ID = 0;
  std::string Name;
  int64_t Size = 0;
  int64_t Offset = 0;
  int64_t Length = 0;
  std::string Data;  // base64
  std::vector<uint32_t> IDs;
  // The bytes of data, when the reader decoded them straight from the message text; Data is then
  // empty. The reader does so only for a block's text that decodes without error and is given
  // back exactly by encoding these bytes (DataText), so nothing of the text is lost.
  BlockBuffer Block;

  // data as the page sent it.
  std::string DataText() const;
  // Compares data as text, whichever form it is held in.
  bool operator==(const Request& other) const;
};

// One local file that the page may read.
struct Offer {
  uint32_t ID = 0;
  std::string Name;
  int64_t Size = 0;
  uint32_t RemoteID = 0;  // written only when not zero

  bool operator==(const Offer&) const = default;
};

// The answer to one Request; every member but RID is written only when not empty.
struct Response {
  uint32_t RID = 0;
  std::string Error;
  std::vector<Offer> Files;
  std::string Data;  // base64
  std::string Text;
  bool Remote = false;
  // The bytes of a "read"; when not empty, their base64 is written as the data member in place of
  // Data, straight into the output.
  BlockBuffer Block;

  bool operator==(const Response&) const = default;
};

}  // namespace tv::connector
