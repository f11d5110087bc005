// Block data taken straight from a message text must be what the same data read as a text gives:
// the same text back, and for the block commands the same bytes or the same error.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "base/json_reader.h"
#include "connector/block_data.h"
#include "connector/host.h"
#include "connector/wire_json.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The data member of a message that holds exactly "cmd" and "data", read as a text.
bool ReferenceData(std::string_view message, std::string& data) {
  tv::json::Reader reader(message);
  std::string_view key;
  std::string cmd;
  if (!reader.BeginObject() || !reader.NextMember(key) || key != "cmd" || !reader.ReadString(cmd)) return false;
  if (!reader.NextMember(key) || key != "data" || !reader.ReadString(data)) return false;
  return !reader.NextMember(key) && reader.ok() && reader.End();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
  // The input is the data member's literal; a valid block's text is grown from a short seed by
  // repeating it, so that the long runs of the vector kernels are reached too.
  std::string literal(reinterpret_cast<const char*>(input), size);
  if (literal.size() > 1 && literal[0] == '#') {
    std::string grown;
    while (grown.size() < 70000) grown += literal.substr(1);
    literal = grown + literal.substr(1, literal.size() % 5);
  }
  const std::string message = R"({"cmd":"chunk","data":")" + literal + "\"}";
  const auto request = tv::connector::DecodeRequest(message);
  std::string data;
  if (!ReferenceData(message, data)) return 0;
  Check(request.has_value());
  Check(request->DataText() == data);

  const bool tooLong = data.size() > tv::connector::kMaxEncodedBlock;
  Check(tv::connector::DataTooLong(*request) == tooLong);
  if (tooLong) return 0;
  tv::BlockBuffer buffer = "stale";
  const auto got = tv::connector::BlockBytes(*request, buffer);
  const auto expected = tv::base64::Decode(data);
  Check(got.has_value() == expected.has_value());
  if (got) {
    Check(*got == *expected);
  } else {
    Check(got.error().text() == expected.error().text());
  }
  return 0;
}
