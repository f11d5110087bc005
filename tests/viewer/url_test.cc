/*
 * Runs parseUrl over a table of addresses and compares the parts it returns with the expected ones
 * written beside each input. Each row becomes its own parameterised test: a rejected address needs
 * only to yield no value, an accepted one is checked part by part. A separate sweep covers the
 * ASCII control characters, which would be tedious as rows. The tests share nothing but the
 * constant table, so they can run in any order.
 */
#include "viewer/url.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

#include "support/status_matchers.h"

namespace tv::viewer {
namespace {

using namespace std::string_view_literals;

// One address and what the parser must make of it. The expected values are the answers of a
// reference parser (Go 1.19, net/url.Parse) for the same inputs; a row with ok false is an
// address it rejects, the comment gives its reason.
struct UrlCase {
  // Rows are filled by position, so moving or inserting a member shifts the columns of the whole
  // table. The sv literals carry their length; a plain literal converted to a view would end at
  // the first NUL and cut the expected path of the %00 row by one byte.
  std::string_view input;
  // When false, the row stops here: the members below keep their defaults and are not compared.
  bool ok;
  // Expected in lower case whatever the input had: "HtTp+x.Y-z" must come back as "http+x.y-z".
  // Empty for an address without a scheme, such as "/viewer".
  std::string_view scheme = {};
  // Filled when no slash follows the scheme's colon: "https:viewer" gives "viewer" here and leaves
  // host and path empty, while "https:/viewer" gives a path and nothing here.
  std::string_view opaque = {};
  bool hasUser = false;
  std::string_view username = {};
  // Starts after the first colon of the user part, so "u:p:q" splits into "u" and "p:q".
  std::string_view password = {};
  // Separates "user:@h", whose password is present but empty, from "user@h", which has none.
  bool hasPassword = false;
  // Keeps its letter case, its brackets and the port, even a bare colon as in
  // "portal.example.com:". Escapes are treated more strictly than in the path: %25 and the
  // non-ASCII %C3%BC are decoded, but %6D, a plain letter, rejects the address.
  std::string_view host = {};
  std::string_view path = {};
  // Left exactly as written, without the leading question mark. That is why "?%zz" is accepted
  // although the same escape in a path or fragment is rejected.
  std::string_view rawQuery = {};
  bool forceQuery = false;
  // Begins after the first # and is unescaped: "#a#b" gives "a#b" and "#%41" gives "A". A trailing
  // # with nothing behind it looks the same as no fragment.
  std::string_view fragment = {};
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UrlCase. Without it a failing row would be shown as a dump of the struct's bytes instead of its
// address.
void PrintTo(const UrlCase& c, std::ostream* out) { *out << testing::PrintToString(std::string(c.input)); }

// One case a line, so that the columns of the table stay readable.
// clang-format off
const UrlCase kCases[] = {
    {"https://portal.example.com"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, ""sv, ""sv, false, ""sv},
    {"https://portal.example.com/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"HTTPS://PORTAL.EXAMPLE.COM/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "PORTAL.EXAMPLE.COM"sv, "/viewer"sv, ""sv, false, ""sv},
    {"HtTp+x.Y-z://h"sv, true, "http+x.y-z"sv, ""sv, false, ""sv, ""sv, false, "h"sv, ""sv, ""sv, false, ""sv},
    {"https://portal.example.com:443/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com:443"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://portal.example.com:/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com:"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://:443/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, ":443"sv, "/"sv, ""sv, false, ""sv},
    {"https://portal.example.com:44x/viewer"sv, false},  // invalid port ":44x" after host
    {"https://portal.example.com:-1/viewer"sv, false},  // invalid port ":-1" after host
    {"https://h:0x1/"sv, false},  // invalid port ":0x1" after host
    {"https://h:\331\241\331\242/"sv, false},  // invalid port ":١٢" after host
    {"https://h:8080:90/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h:8080:90"sv, "/"sv, ""sv, false, ""sv},
    {"https://user@portal.example.com/viewer"sv, true, "https"sv, ""sv, true, "user"sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://@portal.example.com/viewer"sv, true, "https"sv, ""sv, true, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://user:pw@portal.example.com/viewer"sv, true, "https"sv, ""sv, true, "user"sv, "pw"sv, true, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://user:@h/"sv, true, "https"sv, ""sv, true, "user"sv, ""sv, true, "h"sv, "/"sv, ""sv, false, ""sv},
    {"https://u:p:q@h/"sv, true, "https"sv, ""sv, true, "u"sv, "p:q"sv, true, "h"sv, "/"sv, ""sv, false, ""sv},
    {"https://a@b@portal.example.com/viewer"sv, true, "https"sv, ""sv, true, "a@b"sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://u@h@/"sv, true, "https"sv, ""sv, true, "u@h"sv, ""sv, false, ""sv, "/"sv, ""sv, false, ""sv},
    {"https://user%40x@h/"sv, true, "https"sv, ""sv, true, "user@x"sv, ""sv, false, "h"sv, "/"sv, ""sv, false, ""sv},
    {"https://us%20er@h/"sv, true, "https"sv, ""sv, true, "us er"sv, ""sv, false, "h"sv, "/"sv, ""sv, false, ""sv},
    {"https://us er@h/"sv, false},  // invalid userinfo
    {"https://u%zz@h/"sv, false},  // invalid URL escape "%zz"
    {"https://\303\244@h/"sv, false},  // invalid userinfo
    {"https://portal.example.com/viewer%2Flocal"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer/local"sv, ""sv, false, ""sv},
    {"https://portal.example.com/%76iewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://portal.example.com/viewer%00"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer\000"sv, ""sv, false, ""sv},
    {"https://portal.example.com/viewer/%zz"sv, false},  // invalid URL escape "%zz"
    {"https://portal.example.com/viewer%"sv, false},  // invalid URL escape "%"
    {"https://portal.example.com/viewer%4"sv, false},  // invalid URL escape "%4"
    {"https://h/%2"sv, false},  // invalid URL escape "%2"
    {"https://portal.example.com/viewer#"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://portal.example.com/viewer#x"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, "x"sv},
    {"https://portal.example.com/viewer#%41"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, "A"sv},
    {"https://portal.example.com/viewer#%zz"sv, false},  // invalid URL escape "%zz"
    {"https://h/#%"sv, false},  // invalid URL escape "%"
    {"https://portal.example.com/viewer#a#b"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, "a#b"sv},
    {"https://portal.example.com/viewer?a#b"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, "a"sv, false, "b"sv},
    {"https://portal.example.com#x"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, ""sv, ""sv, false, "x"sv},
    {"https://portal.example.com?x"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, ""sv, "x"sv, false, ""sv},
    {"https://portal.example.com/viewer?t=abc"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, "t=abc"sv, false, ""sv},
    {"https://portal.example.com/viewer/local?t=AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer/local"sv, "t=AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde"sv, false, ""sv},
    {"https://portal.example.com/viewer?"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, true, ""sv},
    {"https://portal.example.com/viewer??"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, "?"sv, false, ""sv},
    {"https://h/a?b?"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h"sv, "/a"sv, "b?"sv, false, ""sv},
    {"https://portal.example.com/viewer?%zz"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, "%zz"sv, false, ""sv},
    {"https://[::1]:8443/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "[::1]:8443"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://[::1]/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "[::1]"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://[fe80::1%25en0]/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "[fe80::1%en0]"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://[fe80::1%25en%20]/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "[fe80::1%en ]"sv, "/"sv, ""sv, false, ""sv},
    {"https://[fe80::1%25%0A]/"sv, false},  // invalid URL escape "%0A"
    {"https://[::1/viewer"sv, false},  // missing ']' in host
    {"https://[::1]x/viewer"sv, false},  // invalid port "x" after host
    {"https://[::1]%41/"sv, false},  // invalid port "%41" after host
    {"https://portal.example.com/vie wer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/vie wer"sv, ""sv, false, ""sv},
    {"https://portal example.com/viewer"sv, false},  // invalid character " " in host name
    {"https://portal.example.com/viewer\012"sv, false},  // invalid control character in URL
    {"https://portal.example.com/\011viewer"sv, false},  // invalid control character in URL
    {"https://portal.example.com/viewer\177"sv, false},  // invalid control character in URL
    {"https://portal.example.com/viewer\015"sv, false},  // invalid control character in URL
    {"https://portal.example.com/viewer#\012"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, "\012"sv},
    {"https://portal.example.com\\viewer"sv, false},  // invalid character "\\" in host name
    {"https://portal.example.com/viewer\\"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer\\"sv, ""sv, false, ""sv},
    {"https://h{x}/"sv, false},  // invalid character "{" in host name
    {"https://h|x/"sv, false},  // invalid character "|" in host name
    {"https://h\"x/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h\"x"sv, "/"sv, ""sv, false, ""sv},
    {"https://h<x>/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h<x>"sv, "/"sv, ""sv, false, ""sv},
    {"https://portal.example.co%6D/viewer"sv, false},  // invalid URL escape "%6D"
    {"https://portal.example.com%25/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "portal.example.com%"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://h%/"sv, false},  // invalid URL escape "%"
    {"https://b%C3%BCcher.example/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "b\303\274cher.example"sv, "/viewer"sv, ""sv, false, ""sv},
    {"https://h\303\244/"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h\303\244"sv, "/"sv, ""sv, false, ""sv},
    {"https://h/viewer\377"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, "h"sv, "/viewer\377"sv, ""sv, false, ""sv},
    {"https:viewer"sv, true, "https"sv, "viewer"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"https:/viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, ""sv, "/viewer"sv, ""sv, false, ""sv},
    {"https:///viewer"sv, true, "https"sv, ""sv, false, ""sv, ""sv, false, ""sv, "/viewer"sv, ""sv, false, ""sv},
    {"/viewer"sv, true, ""sv, ""sv, false, ""sv, ""sv, false, ""sv, "/viewer"sv, ""sv, false, ""sv},
    {"//portal.example.com/viewer"sv, true, ""sv, ""sv, false, ""sv, ""sv, false, "portal.example.com"sv, "/viewer"sv, ""sv, false, ""sv},
    {"///viewer"sv, true, ""sv, ""sv, false, ""sv, ""sv, false, ""sv, "///viewer"sv, ""sv, false, ""sv},
    {":foo"sv, false},  // missing protocol scheme
    {"1http://x"sv, false},  // first path segment in URL cannot contain colon
    {"a:b:c"sv, true, "a"sv, "b:c"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"mailto:someone@example.com"sv, true, "mailto"sv, "someone@example.com"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"about:blank"sv, true, "about"sv, "blank"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"data:text/html,hi"sv, true, "data"sv, "text/html,hi"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"file:///etc/passwd"sv, true, "file"sv, ""sv, false, ""sv, ""sv, false, ""sv, "/etc/passwd"sv, ""sv, false, ""sv},
    {""sv, true, ""sv, ""sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
    {"*"sv, true, ""sv, ""sv, false, ""sv, ""sv, false, ""sv, "*"sv, ""sv, false, ""sv},
    {"viewer"sv, true, ""sv, ""sv, false, ""sv, ""sv, false, ""sv, "viewer"sv, ""sv, false, ""sv},
    {"view:er/x"sv, true, "view"sv, "er/x"sv, false, ""sv, ""sv, false, ""sv, ""sv, ""sv, false, ""sv},
};
// clang-format on

class ParseUrlCase : public testing::TestWithParam<UrlCase> {};

// Accepted rows use EXPECT for the single parts, so one run reports every part that differs and
// not just the first.
TEST_P(ParseUrlCase, MatchesTheReferenceParser) {
  const UrlCase& c = GetParam();
  auto url = parseUrl(c.input);
  if (!c.ok) {
    // The streamed message is evaluated only when the expectation fails, which is exactly when url
    // holds a value; reading the path is therefore valid here.
    EXPECT_FALSE(url.has_value()) << "accepted with path " << testing::PrintToString(url->path);
    // The comparisons below dereference url, which holds nothing after a correct rejection.
    return;
  }
  // ASSERT leaves the test on failure, so no line below reads the parts of a failed parse.
  ASSERT_THAT(url, test::IsOk());
  EXPECT_EQ(url->scheme, c.scheme);
  EXPECT_EQ(url->opaque, c.opaque);
  EXPECT_EQ(url->user.has_value(), c.hasUser);
  // The expectation above doesn't stop the test, so a user that is missing against the table must
  // still be kept from being dereferenced.
  if (url->user) {
    EXPECT_EQ(url->user->username, c.username);
    EXPECT_EQ(url->user->password, c.password);
    EXPECT_EQ(url->user->hasPassword, c.hasPassword);
  }
  EXPECT_EQ(url->host, c.host);
  EXPECT_EQ(url->path, c.path);
  // These two belong together: an empty query alone can't tell "/viewer?" from "/viewer".
  EXPECT_EQ(url->rawQuery, c.rawQuery);
  EXPECT_EQ(url->forceQuery, c.forceQuery);
  EXPECT_EQ(url->fragment, c.fragment);
}

// The generated test names end in the row's index, counted from 0, so a row inserted in the middle
// renumbers those after it. Appending keeps existing test filters valid.
INSTANTIATE_TEST_SUITE_P(Reference, ParseUrlCase, testing::ValuesIn(kCases));

// The fragment is left out because the table expects a raw line feed there to be accepted and
// kept.
TEST(ParseUrl, RejectsEveryAsciiControlCharacterBeforeTheFragment) {
  for (int c = 0; c < 0x20; ++c) {
    // The one-character string keeps the NUL of the first round inside the address: for c = 0 it
    // is 13 bytes long, with "b" still at the end. Going through a C string would cut it after
    // "/a" and test an ordinary address.
    const std::string address = "https://h/a" + std::string(1, static_cast<char>(c)) + "b";
    // c is an int, so a failure prints the character's number and not an invisible character.
    EXPECT_FALSE(parseUrl(address).has_value()) << c;
  }
  // DEL lies outside the loop's range. It stands last because a hex escape takes in all hex digits
  // that follow, so a "b" after it would become part of the escape.
  EXPECT_FALSE(parseUrl("https://h/a\x7f").has_value());
  // The first byte past ASCII is accepted, even though it is not valid UTF-8 by itself. Where char
  // is signed it is negative, so a parser comparing plain chars with 0x20 would wrongly reject it.
  EXPECT_TRUE(parseUrl("https://h/a\x80").has_value());
  // Space, 0x20, is the first value the loop leaves out. It may stand in a path, while the table
  // rejects it in a host name.
  EXPECT_TRUE(parseUrl("https://h/a b").has_value());
}

}  // namespace
}  // namespace tv::viewer
