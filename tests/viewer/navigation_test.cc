/*
 * Checks two address decisions with plain strings: viewerDocument() tells whether an address is
 * the viewer page of a given origin, isExternalAddress() whether it begins like a web address. A
 * large table runs as one parameterized test per address against a fixed origin, and separate
 * tests vary the origin itself. Some parts of an address are compared as parsed and others as
 * written, which is why many rows differ in a single character.
 */
#include "viewer/navigation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tv::viewer {
namespace {

const std::string kOrigin = "https://portal.example.com";
const std::string kToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde";

struct AddressCase {
  std::string address;
  bool viewer;
};

// GoogleTest finds this by argument type and uses it to show the parameter; the quoted, escaped
// form keeps an empty address or one ending in a newline readable.
void PrintTo(const AddressCase& c, std::ostream* out) { *out << testing::PrintToString(c.address); }

class ViewerDocumentCase : public testing::TestWithParam<AddressCase> {};

TEST_P(ViewerDocumentCase, OfThePortalOrigin) {
  EXPECT_EQ(viewerDocument(kOrigin, GetParam().address), GetParam().viewer);
}

// The path is percent-decoded before it is compared: /%76iewer becomes /viewer and passes,
// /viewer%2F becomes /viewer/ and fails. A query is not checked, so ?%zz passes, while the same
// bad escape in the path or fragment fails the address. The port is compared as text, so :443
// differs from an origin without a port although it is the https default. In /viewer?x=1&y=# the
// fragment is empty and counts as none.
INSTANTIATE_TEST_SUITE_P(
    Addresses, ViewerDocumentCase,
    testing::Values(
        // The viewer page, any query.
        AddressCase{kOrigin + "/viewer", true}, AddressCase{kOrigin + "/viewer/local?t=" + kToken, true},
        AddressCase{"HTTPS://PORTAL.EXAMPLE.COM/viewer/local?t=" + kToken, true},
        AddressCase{"https://Portal.Example.Com/viewer", true}, AddressCase{kOrigin + "/viewer?x=1&y=#", true},
        AddressCase{kOrigin + "/viewer?", true}, AddressCase{kOrigin + "/viewer?%zz", true},
        // The path is compared decoded; an empty fragment is no fragment.
        AddressCase{kOrigin + "/viewer%2Flocal", true}, AddressCase{kOrigin + "/%76iewer", true},
        AddressCase{kOrigin + "/viewer#", true},
        // Other paths of the portal.
        AddressCase{kOrigin + "/viewer/", false}, AddressCase{kOrigin + "/Viewer", false},
        AddressCase{kOrigin + "/viewer/local/", false}, AddressCase{kOrigin + "/", false}, AddressCase{kOrigin, false},
        AddressCase{kOrigin + "/viewerx", false}, AddressCase{kOrigin + "/viewer/local/x", false},
        AddressCase{kOrigin + "//viewer", false}, AddressCase{kOrigin + "/viewer%00", false},
        AddressCase{kOrigin + "/viewer%2F", false},
        // A fragment or user information, even an empty one.
        AddressCase{kOrigin + "/viewer#x", false}, AddressCase{kOrigin + "/viewer#%41", false},
        AddressCase{kOrigin + "/viewer?t=1#top", false}, AddressCase{"https://user@portal.example.com/viewer", false},
        AddressCase{"https://@portal.example.com/viewer", false},
        AddressCase{"https://user:pw@portal.example.com/viewer", false},
        AddressCase{"https://evil.example@portal.example.com/viewer", false},
        AddressCase{"https://portal.example.com@evil.example/viewer", false},
        // Host and port as written, scheme as parsed.
        AddressCase{"https://portal.example.com:443/viewer", false},
        AddressCase{"https://portal.example.com:/viewer", false},
        AddressCase{"http://portal.example.com/viewer", false}, AddressCase{"https://other.example.com/viewer", false},
        AddressCase{"https://portal.example.com.evil.example/viewer", false},
        AddressCase{"https://evil.example/viewer?https://portal.example.com", false},
        AddressCase{"//portal.example.com/viewer", false}, AddressCase{"/viewer", false},
        AddressCase{"https:/viewer", false}, AddressCase{"https:viewer", false},
        // Rejected by the parser.
        AddressCase{kOrigin + "/viewer%zz", false}, AddressCase{kOrigin + "/viewer%4", false},
        AddressCase{"https://portal.example.com:44x/viewer", false}, AddressCase{kOrigin + "/viewer\n", false},
        AddressCase{kOrigin + "/viewer#%zz", false}, AddressCase{"https://portal.example.com\\viewer", false},
        // Other schemes and nothing at all.
        AddressCase{"mailto:someone@portal.example.com", false}, AddressCase{"about:blank", false},
        AddressCase{"data:text/html,<b>viewer</b>", false}, AddressCase{"file:///viewer", false},
        AddressCase{"tel:+4930123456", false}, AddressCase{"", false}));

TEST(ViewerDocument, AnOriginThatDoesNotParseAcceptsNothing) {
  for (const std::string origin : {"https://portal.example.com:x", "https://portal example.com", ":portal"}) {
    EXPECT_FALSE(viewerDocument(origin, kOrigin + "/viewer")) << origin;
    // Both sides carry the same broken origin here, so equal text alone must not be enough.
    EXPECT_FALSE(viewerDocument(origin, origin + "/viewer")) << origin;
  }
}

TEST(ViewerDocument, OriginLetterCaseAndPortCount) {
  EXPECT_TRUE(viewerDocument("HTTPS://Portal.EXAMPLE.com", kOrigin + "/viewer"));
  EXPECT_TRUE(viewerDocument("https://portal.example.com:8443", "https://PORTAL.example.com:8443/viewer/local?t=1"));
  EXPECT_FALSE(viewerDocument("https://portal.example.com:8443", kOrigin + "/viewer"));
  // 08443 is the same number as 8443 but other text, so it does not match.
  EXPECT_FALSE(viewerDocument("https://portal.example.com:8443", "https://portal.example.com:08443/viewer"));
}

TEST(ViewerDocument, OnlyAsciiLettersFoldInTheHost) {
  // U+212A KELVIN SIGN folds to 'k' under Unicode rules, but names another host.
  EXPECT_FALSE(viewerDocument("https://kiosk.example.com", "https://\xE2\x84\xAAiosk.example.com/viewer"));
  // The counterpart with plain capitals shows that ASCII letters do fold, so the refusal above
  // comes from the Kelvin sign.
  EXPECT_TRUE(viewerDocument("https://kiosk.example.com", "https://KIOSK.example.com/viewer"));
}

TEST(IsExternalAddress, OnlyLowerCaseHttpAndHttpsWithSlashes) {
  for (const char* address : {"https://example.com", "http://example.com/a?b#c", "https://", "http://"}) {
    EXPECT_TRUE(isExternalAddress(address)) << address;
  }
  // Unlike in viewerDocument(), the letter case of the scheme counts here, and a leading space or
  // a single slash is enough to fail.
  for (const char* address :
       {"HTTPS://example.com", "Http://example.com", "https:example.com", "http:/example.com", " https://example.com",
        "ftp://example.com", "mailto:a@example.com", "about:blank", "", "https:/", "http"}) {
    EXPECT_FALSE(isExternalAddress(address)) << address;
  }
}

}  // namespace
}  // namespace tv::viewer
