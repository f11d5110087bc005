// Arbitrary page messages: decoding must never crash, and whatever decodes must survive being
// written back out and read again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "connector/wire_json.h"
#include "viewer/envelope.h"
#include "viewer/reply_script.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Decoded texts are always valid UTF-8: bad bytes and lone surrogates became U+FFFD.
bool IsValidUtf8(std::string_view s) {
  while (!s.empty()) {
    const auto r = tv::utf8::Decode(s);
    if (r.value == tv::utf8::kReplacement && r.size == 1) return false;
    s.remove_prefix(r.size);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto decoded = tv::viewer::DecodeEnvelope(text);
  if (!decoded || !decoded->Request) return 0;
  const auto& request = *decoded->Request;
  Check(IsValidUtf8(request.Cmd) && IsValidUtf8(request.Name) && IsValidUtf8(request.DataText()));

  tv::connector::Response response;
  response.RID = request.RID;
  response.Error = request.Cmd;
  response.Text = request.Name;
  response.Data = request.Cmd + request.Name + request.DataText();
  tv::connector::Offer offer;
  offer.ID = request.ID;
  offer.Name = request.Name;
  offer.Size = request.Size;
  offer.RemoteID = request.IDs.empty() ? 0 : request.IDs.front();
  response.Files.push_back(offer);
  response.Remote = request.Offset < 0;

  const std::string json = tv::connector::ResponseJson(response);
  const std::string script = tv::viewer::ReplyScript(response);
  Check(script == std::string(tv::viewer::kReplyPrefix) + json + ")");
  // Nothing a page sends may come back as raw '<' or a line separator inside the script.
  Check(json.find_first_of("<>&") == std::string::npos && json.find("\u2028") == std::string::npos);

  // The written response is JSON again, and the members a request shares with it read back.
  const auto again = tv::connector::DecodeRequest(json);
  Check(again.has_value());
  Check(again->RID == response.RID && again->DataText() == response.Data);
  return 0;
}
