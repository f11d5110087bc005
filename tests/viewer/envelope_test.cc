/*
 * Checks DecodeEnvelope, which turns a JSON message into a close flag and an optional connector
 * request, or into no value when the text is refused. Most of the rules are held in a table of
 * texts with their expected outcome, which one loop runs through. The later tests build inputs
 * that would be unwieldy in a table: very deep nesting, a chunk with a large block of data, and a
 * spare buffer handed in for reuse.
 */
#include "viewer/envelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::viewer {
namespace {

using namespace std::string_view_literals;

// Shares an int with true and false in Case::close: 1 and 0 are the flag a valid text gives, and
// -1 stands for a refusal.
constexpr int kInvalid = -1;

// The expected request in a form that is short to write in a table, with views in place of
// strings. A field that the text does not name has to be written as 0 or empty here, and ToRequest
// makes the real type from it.
struct Req {
  // Goes from 0 to 4294967295. One more, a minus sign (even in -0), a fraction or an exponent
  // refuses the whole message, not just the field. A null leaves the field as it was: rid 1
  // followed by rid null stays 1.
  uint32_t rid;
  std::string_view cmd;
  uint32_t id;
  std::string_view name;
  // These are signed, so a negative size or offset passes the decoder and has to be judged by
  // whoever uses the request. The rows for size reach both ends of 64 bits and refuse one step
  // beyond each. Here -0 is read as 0, although rid refuses it.
  int64_t size, offset, length;
  std::string_view data;
  // When the key is repeated, the new array is written over the old one, and a null element keeps
  // the number already at its place: [1,2,3] and then [null] gives 1. Numbers behind a shortened
  // list are kept too, so [1,2,3], [4], [null,null,null] gives 4, 2, 3. An empty array or a null
  // for the whole list drops them, and [null,null] after that gives 0, 0. A null beyond the old
  // numbers is 0 as well.
  std::vector<uint32_t> ids;
};

// One row of the table. The valid rows show that a repeated key is no error: for close and for
// plain fields the later value wins, even if the two keys differ in case.
struct Case {
  // Written with the sv suffix, which takes the length from the literal, so that a NUL byte in the
  // middle belongs to the text and does not end it.
  std::string_view text;
  int close;  // kInvalid when the text must be rejected
  // Stays empty for a valid text without a request. A second request object is merged into the
  // first: rid 1 with cmd "a", followed by rid 2, gives rid 2 and still cmd "a". A null in between
  // removes the request, and an object after it starts afresh.
  std::optional<Req> request = std::nullopt;
};

// Texts and what the reference decoder makes of them (same records, same key names).
const Case kCases[] = {
    {"{\"close\":true}"sv, true},
    {"{\"Close\":true}"sv, true},
    {"{\"CLOSE\":true}"sv, true},
    {"{\"clo\305\277e\":true}"sv, true},
    {"{\"close\":false}"sv, false},
    {"{\"close\":null}"sv, false},
    {"{\"close\":1}"sv, kInvalid},
    {"{\"close\":\"true\"}"sv, kInvalid},
    {"{\"close\":{}}"sv, kInvalid},
    {"{}"sv, false},
    {"null"sv, false},
    {" null "sv, false},
    {"[]"sv, kInvalid},
    {"\"x\""sv, kInvalid},
    {"1"sv, kInvalid},
    {"true"sv, kInvalid},
    {""sv, kInvalid},
    {" "sv, kInvalid},
    {"nul"sv, kInvalid},
    {"{\"close\":true} x"sv, kInvalid},
    {"{\"close\":true}{}"sv, kInvalid},
    {"{\"close\":true}\012"sv, true},
    {"{\"close\":true,}"sv, kInvalid},
    {"{,}"sv, kInvalid},
    {"{\"close\" true}"sv, kInvalid},
    {"{'close':true}"sv, kInvalid},
    {"{\"close\":True}"sv, kInvalid},
    {" \011\015\012{ \"close\" : true } \012\015\011"sv, true},
    {"\014{}"sv, kInvalid},
    {"\302\240{}"sv, kInvalid},
    {"\357\273\277{}"sv, kInvalid},
    {"{\"close\":true"sv, kInvalid},
    {"{\"close\":true,\"request\":{\"rid\":1}}"sv, true, Req{1, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":5,\"cmd\":\"hello\"}}"sv, false, Req{5, "hello"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":null}"sv, false},
    {"{\"request\":{}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":[]}"sv, kInvalid},
    {"{\"request\":\"x\"}"sv, kInvalid},
    {"{\"request\":1}"sv, kInvalid},
    {"{\"request\":true}"sv, kInvalid},
    {"{\"Request\":{\"rid\":1}}"sv, false, Req{1, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"reque\305\277t\":{\"rid\":2}}"sv, false, Req{2, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"REQUEST\":{\"rid\":3}}"sv, false, Req{3, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    // Short numbers are read on a quicker way than long ones: both sides of where it ends.
    {"{\"request\":{\"rid\":999999999,\"size\":999999999999999999}}"sv, false,
     Req{999999999, ""sv, 0, ""sv, 999999999999999999, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":1000000000,\"size\":1000000000000000000}}"sv, false,
     Req{1000000000, ""sv, 0, ""sv, 1000000000000000000, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":4294967295}}"sv, false, Req{4294967295, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":4294967296}}"sv, kInvalid},
    {"{\"request\":{\"rid\":-1}}"sv, kInvalid},
    {"{\"request\":{\"rid\":-0}}"sv, kInvalid},
    {"{\"request\":{\"rid\":1.0}}"sv, kInvalid},
    {"{\"request\":{\"rid\":1e2}}"sv, kInvalid},
    {"{\"request\":{\"rid\":1E0}}"sv, kInvalid},
    {"{\"request\":{\"rid\":0}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":00}}"sv, kInvalid},
    {"{\"request\":{\"rid\":01}}"sv, kInvalid},
    {"{\"request\":{\"rid\":\"5\"}}"sv, kInvalid},
    {"{\"request\":{\"rid\":null}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":true}}"sv, kInvalid},
    {"{\"request\":{\"rid\":18446744073709551616}}"sv, kInvalid},
    {"{\"request\":{\"rid\":99999999999999999999999}}"sv, kInvalid},
    {"{\"request\":{\"rid\":1e-0}}"sv, kInvalid},
    {"{\"request\":{\"rid\":[1]}}"sv, kInvalid},
    {"{\"request\":{\"rid\":{}}}"sv, kInvalid},
    {"{\"request\":{\"size\":-0}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"size\":-1}}"sv, false, Req{0, ""sv, 0, ""sv, -1, 0, 0, ""sv, {}}},
    {"{\"request\":{\"size\":9223372036854775807}}"sv, false,
     Req{0, ""sv, 0, ""sv, 9223372036854775807, 0, 0, ""sv, {}}},
    {"{\"request\":{\"size\":9223372036854775808}}"sv, kInvalid},
    {"{\"request\":{\"size\":-9223372036854775808}}"sv, false, Req{0, ""sv, 0, ""sv, INT64_MIN, 0, 0, ""sv, {}}},
    {"{\"request\":{\"size\":-9223372036854775809}}"sv, kInvalid},
    {"{\"request\":{\"size\":1.5}}"sv, kInvalid},
    {"{\"request\":{\"size\":1e3}}"sv, kInvalid},
    {"{\"request\":{\"size\":-0.0}}"sv, kInvalid},
    {"{\"request\":{\"size\":\"1\"}}"sv, kInvalid},
    {"{\"request\":{\"size\":null}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"size\":-}}"sv, kInvalid},
    {"{\"request\":{\"size\":--1}}"sv, kInvalid},
    {"{\"request\":{\"size\":+1}}"sv, kInvalid},
    {"{\"request\":{\"size\":.5}}"sv, kInvalid},
    {"{\"request\":{\"size\":1.}}"sv, kInvalid},
    {"{\"request\":{\"size\":1e}}"sv, kInvalid},
    {"{\"request\":{\"size\":1e+}}"sv, kInvalid},
    {"{\"request\":{\"size\":-01}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":5}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":null}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":true}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":[]}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"chunk\"}}"sv, false, Req{0, "chunk"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\u0063hunk\"}}"sv, false, Req{0, "chunk"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"a\\u0000b\"}}"sv, false, Req{0, "a\000b"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ud83d\\ude00\"}}"sv, false, Req{0, "\360\237\230\200"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ud83d\"}}"sv, false, Req{0, "\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ude00\"}}"sv, false, Req{0, "\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ud83dx\"}}"sv, false, Req{0, "\357\277\275x"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ud83d\\u0041\"}}"sv, false, Req{0, "\357\277\275A"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\ud83d\\ud83d\\ude00\"}}"sv, false,
     Req{0, "\357\277\275\360\237\230\200"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\uDE00\\uD83D\"}}"sv, false,
     Req{0, "\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\uD83D\\uDE00\\uDE00\"}}"sv, false,
     Req{0, "\360\237\230\200\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\377\"}}"sv, false, Req{0, "\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"a\342\202\"}}"sv, false,
     Req{0, "a\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\355\240\200\"}}"sv, false,
     Req{0, "\357\277\275\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\300\257\"}}"sv, false, Req{0, "\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\364\220\200\200\"}}"sv, false,
     Req{0, "\357\277\275\357\277\275\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\357\277\275\"}}"sv, false, Req{0, "\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\001\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\011\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\177\"}}"sv, false, Req{0, "\177"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\x\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\u12\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\u12G4\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\/\"}}"sv, false, Req{0, "/"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"}}"sv, false,
     Req{0, "\"\\/\010\014\012\015\011"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\U0041\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\ud83d\\u12\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\ud83d\\\\\"}}"sv, false, Req{0, "\357\277\275\\"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\uD83D\\uDBFF\"}}"sv, false,
     Req{0, "\357\277\275\357\277\275"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\\uDBFF\\uDFFF\"}}"sv, false, Req{0, "\364\217\277\277"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"abc}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"Gr\303\266\303\237e\"}}"sv, false,
     Req{0, "Gr\303\266\303\237e"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"cmd\":\"\000\"}}"sv, kInvalid},
    {"{\"request\":{\"cmd\":\"\\u00e9\\u20ac\"}}"sv, false,
     Req{0, "\303\251\342\202\254"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"RID\":7}}"sv, false, Req{7, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"Rid\":7,\"CMD\":\"x\"}}"sv, false, Req{7, "x"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"\305\277ize\":9}}"sv, false, Req{0, ""sv, 0, ""sv, 9, 0, 0, ""sv, {}}},
    {"{\"request\":{\"\305\277IZE\":9}}"sv, false, Req{0, ""sv, 0, ""sv, 9, 0, 0, ""sv, {}}},
    {"{\"request\":{\"ID\":3,\"iDs\":[4]}}"sv, false, Req{0, ""sv, 3, ""sv, 0, 0, 0, ""sv, {4}}},
    {"{\"request\":{\"\\u0072id\":8}}"sv, false, Req{8, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    // Escaped keys at both levels, the outer ones before and after the inner ones.
    {"{\"\\u0072equest\":{\"\\u0072id\":8,\"cmd\":\"x\"},\"clos\\u0065\":true}"sv, true,
     Req{8, "x"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid \":8}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\" rid\":8}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"r\\u0130d\":8}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"r\377id\":8}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"\\u0052ID\":9}}"sv, false, Req{9, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"id\305\277\":[1]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1}}},
    {"{\"request\":{\"\342\204\252id\":1}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"offset\":-5,\"length\":65536,\"name\":\"a.txt\",\"data\":\"QUJD\",\"id\":4294967295}}"sv, false,
     Req{0, ""sv, 4294967295, "a.txt"sv, 0, -5, 65536, "QUJD"sv, {}}},
    {"{\"request\":{\"rid\":1,\"rid\":2}}"sv, false, Req{2, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":1,\"rid\":null}}"sv, false, Req{1, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":1,\"cmd\":\"a\"},\"request\":{\"rid\":2}}"sv, false,
     Req{2, "a"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":1},\"request\":null}"sv, false},
    {"{\"request\":null,\"request\":{\"rid\":3}}"sv, false, Req{3, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"close\":true,\"close\":false}"sv, false},
    {"{\"request\":{\"cmd\":\"a\",\"CMD\":\"b\"}}"sv, false, Req{0, "b"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"CMD\":\"b\",\"cmd\":\"a\"}}"sv, false, Req{0, "a"sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"rid\":1,\"rid\":4294967296}}"sv, kInvalid},
    {"{\"request\":{\"data\":\"x\",\"data\":null}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, "x"sv, {}}},
    {"{\"request\":{\"ids\":[1,2,3]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1, 2, 3}}},
    {"{\"request\":{\"ids\":[]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"ids\":null}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {}}},
    {"{\"request\":{\"ids\":[1,null,3]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1, 0, 3}}},
    {"{\"request\":{\"ids\":[null]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {0}}},
    {"{\"request\":{\"ids\":\"x\"}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[1.5]}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[-1]}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[4294967296]}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[[1]]}}"sv, kInvalid},
    {"{\"request\":{\"ids\":{}}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[1,]}}"sv, kInvalid},
    {"{\"request\":{\"ids\":[1,2,3],\"ids\":[null]}}"sv, false, Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1}}},
    {"{\"request\":{\"ids\":[1,2,3],\"ids\":[4],\"ids\":[null,null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {4, 2, 3}}},
    {"{\"request\":{\"ids\":[1,2,3,4],\"ids\":[null,null,null,null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1, 2, 3, 4, 0}}},
    {"{\"request\":{\"ids\":[1,2,3],\"ids\":[],\"ids\":[null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {0, 0}}},
    {"{\"request\":{\"ids\":[1,2,3],\"ids\":null,\"ids\":[null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {0, 0}}},
    {"{\"request\":{\"ids\":[1,2,3]},\"request\":{\"ids\":[null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {1, 2}}},
    {"{\"request\":{\"ids\":[1,2,3]},\"request\":null,\"request\":{\"ids\":[null,null]}}"sv, false,
     Req{0, ""sv, 0, ""sv, 0, 0, 0, ""sv, {0, 0}}},
    {"{\"x\":[1,2,{\"a\":[]}]}"sv, false},
    {"{\"x\":[1,2,}"sv, kInvalid},
    {"{\"x\":tru}"sv, kInvalid},
    {"{\"x\":\"\\u12\"}"sv, kInvalid},
    {"{\"x\":\"\001\"}"sv, kInvalid},
    {"{\"x\":01}"sv, kInvalid},
    {"{\"x\":-}"sv, kInvalid},
    {"{\"x\":1.}"sv, kInvalid},
    {"{\"x\":.5}"sv, kInvalid},
    {"{\"x\":1e}"sv, kInvalid},
    {"{\"x\":[1 2]}"sv, kInvalid},
    {"{\"x\":{\"a\" 1}}"sv, kInvalid},
    {"{\"x\":{1:2}}"sv, kInvalid},
    {"{\"x\":NaN}"sv, kInvalid},
    {"{\"x\":Infinity}"sv, kInvalid},
    {"{\"x\":\"\377\"}"sv, false},
    {"{\"x\":\"\\ud800\"}"sv, false},
    {"{\"x\":{\"a\":1,\"a\":{\"b\":[]}}}"sv, false},
    {"{\"x\":{\"a\":}}"sv, kInvalid},
    {"{\"x\":{\"a\":1,}}"sv, kInvalid},
    {"{\"x\":[,1]}"sv, kInvalid},
    {"{\"x\":[1,,2]}"sv, kInvalid},
    {"{\"x\":{\"a\":1 \"b\":2}}"sv, kInvalid},
    {"{\"x\":-1.5e+300}"sv, false},
    {"{\"x\":1E400}"sv, false},
    {"{\"x\":\"\\q\"}"sv, kInvalid},
    {"{\"x\":{\"request\":{\"rid\":\"x\"}}}"sv, false},
    {"{\"x\":[[[[[]]]]]}"sv, false},
    {"{\"x\":{\"\":{}}}"sv, false},
};

// Fills connector::Request by position, so a field added or moved there needs the same change
// here. The last field keeps its default.
connector::Request ToRequest(const Req& r) {
  return connector::Request{
      r.rid, std::string(r.cmd), r.id, std::string(r.name), r.size, r.offset, r.length, std::string(r.data), r.ids, {}};
}

// The rows also settle how keys are compared: without regard to case, after escapes are resolved,
// and with the long s (U+017F, bytes \305\277) taken as an s. A key that differs otherwise, such
// as one with a space, is unknown and skipped. A skipped value must still be proper JSON: 01 is
// refused, while 1E400 passes although it is too large for a double. Fields inside a skipped value
// have no effect, so a rid of the wrong type does no harm there.
TEST(DecodeEnvelope, MatchesReferenceDecoder) {
  for (const auto& c : kCases) {
    // The text is copied with its full length, NUL bytes included, and printed with escapes, so
    // that a failure names its row legibly.
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    const auto got = DecodeEnvelope(c.text);
    if (c.close == kInvalid) {
      EXPECT_FALSE(got.has_value());
      // A refused text has no result to read, so the remaining checks do not apply.
      continue;
    }
    // The lines below read through got, so the test has to stop here if there is no value; the
    // rows after this one are then not run.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->Close, c.close == 1);
    // Both must agree before either request is read, since the comparison below looks into both.
    ASSERT_EQ(got->Request.has_value(), c.request.has_value());
    if (c.request) {
      EXPECT_EQ(*got->Request, ToRequest(*c.request));
    }
  }
}

// Puts the given number of opening pieces before the inner text and as many closing ones behind
// it. With 2 levels of brackets around 1 and a head and tail for the key x, the result is
// {"x":[[1]]}. It works in loops, so the builder's own stack use does not grow with the depth.
std::string Nested(std::string_view head, size_t levels, std::string_view open, std::string_view inner,
                   std::string_view close, std::string_view tail) {
  std::string text(head);
  for (size_t i = 0; i < levels; ++i) text.append(open);
  text.append(inner);
  for (size_t i = 0; i < levels; ++i) text.append(close);
  return text.append(tail);
}

// Nesting counts every level, the envelope's own included, up to 10000; far deeper input must
// neither recurse nor take long.
TEST(DecodeEnvelope, NestingDepthLimit) {
  // The envelope's object is one level and the 9999 arrays bring it to 10000, the deepest text
  // that passes. The next line adds one array and is refused.
  EXPECT_TRUE(DecodeEnvelope(Nested("{\"x\":", 9999, "[", "", "]", "}")));
  EXPECT_FALSE(DecodeEnvelope(Nested("{\"x\":", 10000, "[", "", "]", "}")));
  // Two levels are used up before the repeated part, by the envelope and by the request, so 9998
  // objects reach 10000 and the 9999 further down are one too many.
  const auto deep = DecodeEnvelope(Nested("{\"request\":{\"x\":", 9998, "{\"a\":", "1", "}", ",\"rid\":4}}"));
  ASSERT_TRUE(deep && deep->Request);
  // The rid stands behind the deep value, so it is found only if skipping that value ends at
  // exactly the right brace.
  EXPECT_EQ(deep->Request->RID, 4u);
  EXPECT_FALSE(DecodeEnvelope(Nested("{\"request\":{\"x\":", 9999, "{\"a\":", "1", "}", "}}")));
  // With no closing bracket this text and the next would be refused in any case. What counts is
  // that the call returns: a decoder using a stack frame for each level could run out of stack at
  // a million.
  EXPECT_FALSE(DecodeEnvelope(std::string(1'000'000, '[')));
  EXPECT_FALSE(DecodeEnvelope("{\"x\":" + std::string(1'000'000, '[')));
  // Depth is given back when containers close: many shallow ones in a row are fine.
  std::string wide = "{\"x\":[";
  // An element takes the depth from 2 to 4 and back. If closing did not lower the count, each
  // element would add 2, and the 5000th would already pass 10000.
  for (int i = 0; i < 20000; ++i) wide.append(i ? ",[[]]" : "[[]]");
  EXPECT_TRUE(DecodeEnvelope(wide + "]}"));
}

TEST(DecodeEnvelope, ChunkWithLargeData) {
  std::string data;
  // A block of 65536 bytes needs this many base64 characters: 21846 groups of 4. Here the last
  // group has no padding, so the text stands for 65538 bytes.
  for (int i = 0; i < 87384; ++i)
    data.push_back("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i % 64]);
  const std::string text = R"({"request":{"rid":9,"cmd":"chunk","id":3,"offset":65536,"data":")" + data + "\"}}";
  const auto got = DecodeEnvelope(text);
  ASSERT_TRUE(got && got->Request);
  // DataText() has to give back the characters as they were sent, even where a chunk's data has
  // been decoded into Block.
  EXPECT_EQ(got->Request->DataText(), data);
  EXPECT_EQ(got->Request->Offset, 65536);
  // One byte short of the closing quote, or a raw line break inside, and it is no JSON.
  EXPECT_FALSE(DecodeEnvelope(text.substr(0, text.size() - 3)));
  std::string broken = text;
  // The part before the data is only 64 characters long, so the middle of the text lies well
  // inside the string.
  broken[text.size() / 2] = '\n';
  EXPECT_FALSE(DecodeEnvelope(broken));
}

// A buffer handed back after an earlier block lends only its room: nothing of what it held may
// show in the next request, whatever form that request's data has.
TEST(DecodeEnvelope, ASpareBlockLendsItsRoomAndNothingElse) {
  // Where a row's data is plain base64, the bytes are expected in block and data stays empty. Data
  // that cannot be taken that way is expected as text in data, with block empty.
  struct SpareCase {
    std::string_view text;
    std::string_view block;  // the decoded bytes
    std::string_view data;   // what stays text
  };
  const SpareCase cases[] = {
      {R"({"request":{"rid":1,"cmd":"chunk","id":1,"offset":0,"data":"AQID"}})", "\x01\x02\x03", ""},
      {R"({"request":{"rid":1,"cmd":"chunk","id":1,"offset":0,"data":""}})", "", ""},
      {R"({"request":{"rid":1,"cmd":"hello"}})", "", ""},
      {R"({"request":{"rid":1,"cmd":"chunk","id":1,"offset":0,"data":"AQ\u0049D"}})", "", "AQID"},
      {R"({"request":{"rid":1,"cmd":"chunk","id":1,"offset":0,"data":"AQI!"}})", "", "AQI!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Made anew for each row, because the call below takes it over. It is larger than any block in
    // the table, so its room is enough, and its X bytes would show up in the result if they were
    // carried over.
    BlockBuffer spare(70000, 'X');
    // Noted before the buffer is moved away, so that it can be compared with the address of the
    // finished block.
    const char* room = spare.data();
    const auto got = DecodeEnvelope(c.text, std::move(spare));
    ASSERT_TRUE(got && got->Request);
    EXPECT_EQ(got->Request->Block, c.block);
    EXPECT_EQ(got->Request->Data, c.data);
    // The address is checked only for rows that decode to some bytes; for the others the test does
    // not say what becomes of the spare.
    if (!c.block.empty()) EXPECT_EQ(got->Request->Block.data(), room) << "the spare's room is used";
  }
}

}  // namespace
}  // namespace tv::viewer
