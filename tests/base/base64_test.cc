/*
 * Pins down the base64 codec from outside: which texts decode, to which bytes, and at which input
 * position a bad text is reported. One table of texts and answers drives the one-step Decode; its
 * texts alone then serve to compare DecodeTo with DecodeRun followed by DecodeRest. Longer inputs
 * come from arithmetic on a counter, so a failure repeats with the same bytes. The encoding tests
 * add round trips, fixed texts and the length calculation.
 */
#include "base/base64.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/status_matchers.h"

namespace tv::base64 {
namespace {

using namespace std::string_view_literals;
using test::ErrorText;
using test::IsOk;

// Positions in the errors count every input character, skipped line breaks included: the 'x' of
// "Zg==\nx" is reported at 5. A group cut off by the end of the text is reported where it begins,
// as 4 for "Zm9vY".
struct DecodeCase {
  std::string_view text;
  bool ok;
  // A view with its own length, because decoded bytes may hold a NUL: "A\nB\nC\nD" gives 00 10 83,
  // which a C string would end before its first byte.
  std::string_view bytes;  // when ok
  const char* error;       // when not ok
};

// Answers of the reference decoder (standard alphabet, padding, not strict) for the same texts.
constexpr DecodeCase kDecodeCases[] = {
    {""sv, true, ""sv, ""},
    {"Zg=="sv, true, "f"sv, ""},
    {"Zm8="sv, true, "fo"sv, ""},
    {"Zm9v"sv, true, "foo"sv, ""},
    {"Zm9vYg=="sv, true, "foob"sv, ""},
    {"Zm9vYmE="sv, true, "fooba"sv, ""},
    {"Zm9vYmFy"sv, true, "foobar"sv, ""},
    {"Z"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zg"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zg="sv, false, ""sv, "illegal base64 data at input byte 3"},
    {"Zm8"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zm9vY"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zm9vYmFyZ"sv, false, ""sv, "illegal base64 data at input byte 8"},
    {"="sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"=="sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"==="sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"===="sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Z==="sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"Zg==="sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zm8=="sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zm9v="sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg==Zg=="sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zm8=Zm8="sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg==x"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg== "sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg==\n"sv, true, "f"sv, ""},
    {"Zg==\r\n"sv, true, "f"sv, ""},
    {"Zg=\n="sv, true, "f"sv, ""},
    {"Zg=\r\n="sv, true, "f"sv, ""},
    {"Zg\n=="sv, true, "f"sv, ""},
    {"\nZg=="sv, true, "f"sv, ""},
    {"Z\ng=="sv, true, "f"sv, ""},
    {"Zm9v\n"sv, true, "foo"sv, ""},
    {"\r\n"sv, true, ""sv, ""},
    {"\n"sv, true, ""sv, ""},
    {"Zg=\n"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg=\nx"sv, false, ""sv, "illegal base64 data at input byte 3"},
    {"Zg==\nx"sv, false, ""sv, "illegal base64 data at input byte 5"},
    {"Zg==\n="sv, false, ""sv, "illegal base64 data at input byte 5"},
    {"Zm8=\n"sv, true, "fo"sv, ""},
    {"Zm8=\nA"sv, false, ""sv, "illegal base64 data at input byte 5"},
    {"Zm8\n"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"Zm\n"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"Z\n"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"Z\n\n\n"sv, false, ""sv, "illegal base64 data at input byte 3"},
    {"Zm9vY\n"sv, false, ""sv, "illegal base64 data at input byte 5"},
    {"Zm9v\nY\n"sv, false, ""sv, "illegal base64 data at input byte 6"},
    {"!m9v"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Z!9v"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"Zm!v"sv, false, ""sv, "illegal base64 data at input byte 2"},
    {"Zm9!"sv, false, ""sv, "illegal base64 data at input byte 3"},
    {"Zm9vYmF!"sv, false, ""sv, "illegal base64 data at input byte 7"},
    {"Zm9vYmFyZm9vYmF!"sv, false, ""sv, "illegal base64 data at input byte 15"},
    {"Zm9vYmFyZm9v!mFy"sv, false, ""sv, "illegal base64 data at input byte 12"},
    {"Zm9v Zm9v"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {" Zm9v"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zm9v "sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zm9v\t"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zh=="sv, true, "f"sv, ""},
    {"Zm9="sv, true, "fo"sv, ""},
    {"Zm9vYh=="sv, true, "foob"sv, ""},
    {"Zm=v"sv, false, ""sv, "illegal base64 data at input byte 2"},
    {"Z=9v"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"=m9v"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zm9vYmFy===="sv, false, ""sv, "illegal base64 data at input byte 8"},
    {"Zm9vYmFyZg="sv, false, ""sv, "illegal base64 data at input byte 11"},
    {"Zm9vYmFyZg"sv, false, ""sv, "illegal base64 data at input byte 8"},
    {"Zm9vYmFyZ\n"sv, false, ""sv, "illegal base64 data at input byte 9"},
    {"Zm9vYmFy\r\nZm9v"sv, true, "foobarfoo"sv, ""},
    {"-_-_"sv, false, ""sv, "illegal base64 data at input byte 0"},
    {"Zm9v\x80"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"YWJjZGVmZ2hpamtsbW5vcA=="sv, true, "abcdefghijklmnop"sv, ""},
    {"YWJjZGVmZ2hpamtsbW5vcA="sv, false, ""sv, "illegal base64 data at input byte 23"},
    {"YWJjZGVmZ2hpamtsbW5v!A=="sv, false, ""sv, "illegal base64 data at input byte 20"},
    {"Zg=\r"sv, false, ""sv, "illegal base64 data at input byte 4"},
    {"Zg=\r\r"sv, false, ""sv, "illegal base64 data at input byte 5"},
    {"Zg=\r=\r"sv, true, "f"sv, ""},
    {"Zg=\r=\rZ"sv, false, ""sv, "illegal base64 data at input byte 6"},
    {"A\nB\nC\nD"sv, true, "\x00\x10\x83"sv, ""},
    {"A\nB\nC"sv, false, ""sv, "illegal base64 data at input byte 2"},
    {"AB\n"sv, false, ""sv, "illegal base64 data at input byte 1"},
    {"ABC\n\n"sv, false, ""sv, "illegal base64 data at input byte 2"},
};

TEST(Base64Decode, MatchesReferenceDecoder) {
  for (const auto& c : kDecodeCases) {
    // Printed with escapes, so that line breaks and bytes such as 0x80 stay visible in a failure
    // message.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const auto got = Decode(c.text);
    if (c.ok) {
      // Stops here on an error, since the next line reads the value.
      ASSERT_THAT(got, IsOk());
      EXPECT_EQ(*got, c.bytes);
    } else {
      EXPECT_THAT(got, ErrorText(c.error));
    }
  }
}

// The fast loop works on eight characters at a time; a fault must be found wherever it lies
// relative to that stride, and line breaks anywhere must not change the bytes.
TEST(Base64Decode, FaultsAndLineBreaksAtEveryPosition) {
  std::string bytes;
  // 37 is odd, so the first 256 steps reach every byte value once. 300 is a multiple of 3, so the
  // text is 400 characters without padding, and each '*' below replaces an alphabet character.
  for (int i = 0; i < 300; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
  const std::string text = Encode(bytes);
  for (size_t at = 0; at < text.size(); ++at) {
    std::string bad = text;
    bad[at] = '*';
    const auto got = Decode(bad);
    ASSERT_THAT(got, ErrorText("illegal base64 data at input byte " + std::to_string(at))) << at;

    std::string broken = text;
    // Alternates between one and two inserted characters, so the text behind the break shifts by
    // different amounts against the decoder's stride.
    broken.insert(at, at % 2 ? "\n" : "\r\n");
    const auto same = Decode(broken);
    ASSERT_THAT(same, IsOk()) << at;
    EXPECT_EQ(*same, bytes);
  }
}

// Folds status and buffer into one comparable string. After an error the buffer is left out, so
// the tests demand nothing of what a failed decode leaves in it.
std::string Outcome(const Status& status, const BlockBuffer& bytes) {
  return status ? "ok:" + std::string(bytes) : "error:" + status.error().text();
}

// Decoding in two steps, the run taken from a longer text whose end is found only later, gives
// what one step gives: for the reference cases, and for faults and a closing quote everywhere in a
// long text.
TEST(Base64Decode, RunThenRestAsOneStep) {
  std::vector<std::string> texts;
  // Only the texts are reused; the expected outcome is whatever DecodeTo gives below.
  for (const auto& c : kDecodeCases) texts.emplace_back(c.text);
  std::string bytes;
  for (int i = 0; i < 3000; ++i) bytes.push_back(static_cast<char>(i * 53 + 5));
  const std::string long_text = Encode(bytes);
  for (size_t at = 0; at < 400; at += 7) {
    std::string bad = long_text;
    // The step of 7 makes at alternate between even and odd, so '=' and '*' take turns over the
    // last 400 of 4000 characters. At 0 the '=' is valid padding and the text decodes to 2999
    // bytes; further in it comes too early.
    bad[long_text.size() - 1 - at] = at % 2 ? '*' : '=';
    texts.push_back(bad);
    // Cuts the end off: at 7 leaves 3993 characters, an incomplete last group, while at 28 leaves
    // 3972, which still decodes.
    texts.push_back(long_text.substr(0, long_text.size() - at));
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.substr(0, 40)));
    // Both buffers start with the same old content, so a successful decode that keeps it on just
    // one of the two paths shows as a difference.
    BlockBuffer once = "stale";
    const std::string expected = Outcome(DecodeTo(text, once), once);
    // The run is taken from the text followed by more message text, as a reader meets it.
    const std::string message = text + "\"}, more";
    BlockBuffer twice = "stale";
    const size_t run = DecodeRun(message, twice);
    // The run must end before the closing quote and on a group boundary, because DecodeRest
    // resumes there. For "Z" only 0 meets both conditions.
    ASSERT_LE(run, text.size());
    ASSERT_EQ(run % 4, 0u);
    // Gets the whole text plus the offset, not just the remainder, and its error positions must
    // still count from the start of the text.
    const Status rest = DecodeRest(text, run, twice);
    EXPECT_EQ(Outcome(rest, twice), expected);
  }
}

TEST(Base64Encode, RoundTripsEveryTailLength) {
  std::string bytes;
  for (size_t n = 0; n < 70; ++n) {
    const std::string text = Encode(bytes);
    // bytes holds exactly n bytes here, as each round appends one at its end.
    EXPECT_EQ(text.size(), EncodedLength(n));
    const auto back = Decode(text);
    ASSERT_TRUE(back.has_value()) << n;
    EXPECT_EQ(*back, bytes);
    // From n = 37 on the unsigned subtraction wraps, which is well defined; the cast keeps the low
    // eight bits, 0xfc for 37.
    bytes.push_back(static_cast<char>(0xff - n * 7));
  }
}

TEST(Base64Encode, KnownTextsAndAppending) {
  EXPECT_EQ(Encode(""), "");
  EXPECT_EQ(Encode("f"), "Zg==");
  EXPECT_EQ(Encode("fo"), "Zm8=");
  EXPECT_EQ(Encode("foobar"), "Zm9vYmFy");
  // The 24 bits split into the sextets 62, 63, 62, 63, the two alphabet characters that are
  // neither letters nor digits.
  EXPECT_EQ(Encode("\xfb\xff\xbf"sv), "+/+/");
  std::string out = "x:";
  // EncodeTo must append and leave the text already in out alone.
  EncodeTo("foob", out);
  EXPECT_EQ(out, "x:Zm9vYg==");
  // 65536 is 21845 groups of three bytes and one byte over; the padded remainder makes 21846
  // groups of four characters.
  EXPECT_EQ(EncodedLength(65536), 87384u);
}

}  // namespace
}  // namespace tv::base64
