#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tv::json {
namespace {

using namespace std::string_view_literals;

struct StringCase {
  std::string_view text;
  std::string_view json;
};

// What the reference encoder writes, except backspace and form feed, which we write as \b and \f.
constexpr StringCase kStringCases[] = {
    {""sv, "\"\""},
    {"plain text"sv, "\"plain text\""},
    {"a\"b\\c/d"sv, "\"a\\\"b\\\\c/d\""},
    {"\b\f\n\r\t"sv, "\"\\b\\f\\n\\r\\t\""},
    {"\x00\x01\x1f\x7f"sv, "\"\\u0000\\u0001\\u001f\x7f\""},
    {"</script><!--&amp;"sv, "\"\\u003c/script\\u003e\\u003c!--\\u0026amp;\""},
    {"a\u2028b\u2029c"sv, "\"a\\u2028b\\u2029c\""},
    {"Größe €𝄞"sv, "\"Größe €𝄞\""},
    {"\xff"sv, "\"\\ufffd\""},
    {"a\xc3"sv, "\"a\\ufffd\""},
    {"\xe2\x82"sv, "\"\\ufffd\\ufffd\""},
    {"€\xe2\x82"sv, "\"€\\ufffd\\ufffd\""},
    {"\xed\xa0\x80"sv, "\"\\ufffd\\ufffd\\ufffd\""},
    {"\xc0\x80"sv, "\"\\ufffd\\ufffd\""},
    {"\xf4\x90\x80\x80"sv, "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"\xf0\x9f\x98"sv, "\"\\ufffd\\ufffd\\ufffd\""},
    {"�"sv, "\"�\""},
    {"\xe0\x9f\xbf"sv, "\"\\ufffd\\ufffd\\ufffd\""},
    {"\xf0\x8f\xbf\xbf"sv, "\"\\ufffd\\ufffd\\ufffd\\ufffd\""},
    {"0123456789abcdef<0123456789abcdef"sv, "\"0123456789abcdef\\u003c0123456789abcdef\""},
    {"0123456789abcdef\""sv, "\"0123456789abcdef\\\"\""},
    {"abcdefghé"sv, "\"abcdefghé\""},
    {"Lokaler Viewer ist ausgelastet"sv, "\"Lokaler Viewer ist ausgelastet\""},
};

TEST(JsonWriter, StringsEscapeLikeTheReferenceEncoder) {
  for (const auto& c : kStringCases) {
    // Starting from "[" shows that the string is appended and that what was there stays.
    std::string out = "[";
    AppendJsonString(out, c.text);
    EXPECT_EQ(out, "[" + std::string(c.json)) << testing::PrintToString(std::string(c.text));
  }
}

// The eight-byte scan must stop at a special byte wherever it sits in a word.
TEST(JsonWriter, SpecialByteAtEveryOffsetOfALongString) {
  for (size_t at = 0; at < 40; ++at) {
    for (const char special : {'"', '\\', '<', '>', '&', '\x01', '\x1f', '\x80'}) {
      std::string text(40, 'x');
      text[at] = special;
      std::string out;
      AppendJsonString(out, text);
      // A lone \x80 is a continuation byte without a lead byte, hence the replacement character.
      std::string escaped = special == '"'      ? "\\\""
                            : special == '\\'   ? "\\\\"
                            : special == '<'    ? "\\u003c"
                            : special == '>'    ? "\\u003e"
                            : special == '&'    ? "\\u0026"
                            : special == '\x01' ? "\\u0001"
                            : special == '\x1f' ? "\\u001f"
                                                : "\\ufffd";
      EXPECT_EQ(out, "\"" + std::string(at, 'x') + escaped + std::string(39 - at, 'x') + "\"")
          << at << " " << int(special);
    }
  }
}

// Block-sized texts go through the wide copying scan: specials placed around its steps, several
// in a row, and a text that is all specials, each appended after text already in the output.
TEST(JsonWriter, LongStringsEscapeEverySpecial) {
  // Models only the escapes this test uses; a new special needs its own case here, or it would be
  // expected unescaped.
  auto expected = [](std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
      switch (c) {
        case '"': json += "\\\""; break;
        case '\\': json += "\\\\"; break;
        case '<': json += "\\u003c"; break;
        case '>': json += "\\u003e"; break;
        case '&': json += "\\u0026"; break;
        case '\n': json += "\\n"; break;
        case '\x01': json += "\\u0001"; break;
        default: json += c;
      }
    }
    return json + "\"";
  };
  // The 65 characters are the base64 alphabet and '=', none of which needs escaping, so the whole
  // text is one unbroken run.
  const std::string plain = [] {
    std::string s;
    for (int i = 0; i < 1000; ++i)
      s.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="[i % 65]);
    return s;
  }();
  // Steps by 1 within 80 bytes of either end and by 13 between: 80, 93 and so on up to 925, then
  // singly to 999.
  for (size_t at = 0; at < plain.size(); at += at < 80 || plain.size() - at < 80 ? 1 : 13) {
    for (const std::string_view special : {"\""sv, "<>&"sv, "\\\n\x01"sv}) {
      std::string text = plain;
      // Overwrites instead of inserting, so the length stays 1000. Near the end the special is
      // cut: at 999 only the '<' of "<>&" goes in.
      text.replace(at, std::min(special.size(), plain.size() - at), special.substr(0, plain.size() - at));
      std::string out = "{\"data\":";
      AppendJsonString(out, text);
      ASSERT_EQ(out, "{\"data\":" + expected(text)) << at << " " << special;
    }
  }
  // Each byte grows to six, so 600 bytes become 3600 plus the two quotes; room for the input's
  // length alone would not do.
  const std::string specials(600, '<');
  std::string out;
  AppendJsonString(out, specials);
  EXPECT_EQ(out, expected(specials));
  out.clear();
  AppendJsonString(out, plain);
  EXPECT_EQ(out, "\"" + plain + "\"");
}

TEST(JsonWriter, Numbers) {
  std::string out;
  AppendJsonNumber(out, uint32_t{0});
  out.push_back(',');
  AppendJsonNumber(out, std::numeric_limits<uint32_t>::max());
  out.push_back(',');
  // The magnitude is one more than int64_t can hold, so negating the value before printing would
  // overflow.
  AppendJsonNumber(out, std::numeric_limits<int64_t>::min());
  EXPECT_EQ(out, "0,4294967295,-9223372036854775808");
}

}  // namespace
}  // namespace tv::json
