#include "viewer/envelope.h"

#include <string>
#include <utility>

#include "base/json_reader.h"
#include "connector/wire_json.h"

namespace tv::viewer {

std::optional<envelope> DecodeEnvelope(std::string_view text, BlockBuffer spareBlock) {
  json::Reader reader(text);
  envelope decoded;
  // A later "request" object decodes over the earlier one; null drops it.
  std::optional<connector::RequestDecoding> request;
  switch (reader.Peek()) {
    case json::Type::kNull:
      // The text null decodes to nothing and leaves the envelope empty.
      reader.ReadNull();
      break;
    case json::Type::kObject: {
      reader.BeginObject();
      std::string key;
      enum { kClose, kRequest };
      while (reader.NextMember(key)) {
        switch (json::FindField(key, {"close", "request"})) {
          case kClose:
            if (reader.Peek() == json::Type::kNull) {
              reader.ReadNull();
            } else {
              reader.ReadBool(decoded.Close);
            }
            break;
          case kRequest:
            if (reader.Peek() == json::Type::kNull) {
              reader.ReadNull();
              request.reset();
            } else if (reader.Peek() == json::Type::kObject) {
              if (!request) request.emplace(std::move(spareBlock));
              request->ReadObject(reader);
            } else {
              reader.Fail();
            }
            break;
          default: reader.Skip(); break;
        }
      }
      break;
    }
    default: reader.Fail(); break;
  }
  if (!reader.End()) return std::nullopt;
  if (request) decoded.Request = std::move(*request).Finish();
  return decoded;
}

}  // namespace tv::viewer
