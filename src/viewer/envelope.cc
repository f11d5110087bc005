#include "viewer/envelope.h"

#include <string>
#include <utility>

#include "base/json_reader.h"
#include "connector/wire_json.h"

namespace tv::viewer {

std::optional<envelope> DecodeEnvelope(std::string_view text, BlockBuffer spareBlock) {
  json::Reader reader(text);
  // Decoded in place, where it is returned from, so that the request's fields are not moved.
  std::optional<envelope> result(std::in_place);
  envelope& decoded = *result;
  // A later "request" object decodes over the earlier one; null drops it.
  std::optional<connector::RequestDecoding> request;
  switch (reader.Peek()) {
    case json::Type::kNull:
      // The text null decodes to nothing and leaves the envelope empty.
      reader.ReadNull();
      break;
    case json::Type::kObject: {
      reader.BeginObject();
      std::string_view key;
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
              decoded.Request.reset();
            } else if (reader.Peek() == json::Type::kObject) {
              if (!request) {
                decoded.Request.emplace().Block = std::move(spareBlock);
                request.emplace(*decoded.Request);
              }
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
  if (!reader.End()) {
    result.reset();
  } else if (request) {
    request->Finish();
    decoded.RequestCmdIsText = request->CmdIsText();
  }
  return result;
}

}  // namespace tv::viewer
