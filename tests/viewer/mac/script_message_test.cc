/*
 * Checks which script messages count as coming from the portal page and what text they carry.
 * isPortalOrigin() is tried with plain values; fromPortalMainFrame() and messageText() get test
 * objects shaped like a message with its frame, origin and body, where a null link must lead to
 * false or empty text.
 */
#include "viewer/mac/script_message.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_objects.h"

namespace tv::viewer::mac {
namespace {

using namespace testing;

TEST(IsPortalOrigin, ComparesSchemeHostWithoutLetterCaseAndTheEffectivePort) {
  struct Case {
    const char* origin;
    const char* protocol;
    const char* host;
    long port;
    bool same;
  };
  // Port 0 stands for the default of the scheme. With https, an origin without a port therefore
  // matches 0 and 443, and one with :443 matches 0, but one with :8443 does not, since 8443 is
  // then compared with 443. The scheme is compared as well, so http on 443 fails, and so does an
  // origin with port x or without a scheme.
  const std::vector<Case> cases{
      {"https://portal.example.com", "https", "portal.example.com", 0, true},
      {"https://portal.example.com", "https", "Portal.EXAMPLE.com", 0, true},
      {"https://portal.example.com", "https", "portal.example.com", 443, true},
      {"https://portal.example.com", "https", "portal.example.com", 8443, false},
      {"https://portal.example.com", "http", "portal.example.com", 0, false},
      {"https://portal.example.com", "http", "portal.example.com", 443, false},
      {"https://portal.example.com", "https", "evil.example.com", 0, false},
      {"https://portal.example.com", "https", "portal.example.com.evil.example", 0, false},
      {"https://portal.example.com", "https", "", 0, false},
      {"https://portal.example.com", "", "", 0, false},
      {"https://portal.example.com:8443", "https", "portal.example.com", 8443, true},
      {"https://portal.example.com:8443", "https", "portal.example.com", 0, false},
      {"https://portal.example.com:443", "https", "portal.example.com", 0, true},
      {"https://[::1]:8443", "https", "[::1]", 8443, true},
      {"https://portal.example.com:x", "https", "portal.example.com", 0, false},
      {"portal.example.com", "https", "portal.example.com", 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isPortalOrigin(c.origin, c.protocol, c.host, c.port), c.same)
        << c.origin << " vs " << c.protocol << "://" << c.host << ":" << c.port;
  }
}

TEST(FromPortalMainFrame, AcceptsOnlyTheMainFrameOnThePortalOrigin) {
  auto parsed = std::string(TV_PORTAL_ORIGIN);
  // For an https origin find gives 5, so the host starts at 8. It is passed on as a bare host with
  // https and port 0, so the configured origin has to be https without a port of its own.
  const std::string host = parsed.substr(parsed.find("://") + 3);
  id portal = testOrigin("https", host, 0);
  EXPECT_TRUE(fromPortalMainFrame(testScriptMessage(testFrame(true, portal), nullptr)));
  EXPECT_FALSE(fromPortalMainFrame(testScriptMessage(testFrame(false, portal), nullptr)));
  EXPECT_FALSE(
      fromPortalMainFrame(testScriptMessage(testFrame(true, testOrigin("https", "elsewhere.example", 0)), nullptr)));
  EXPECT_FALSE(fromPortalMainFrame(testScriptMessage(testFrame(true, testOrigin("http", host, 0)), nullptr)));
  // A missing origin or frame is refused, not taken for the portal.
  EXPECT_FALSE(fromPortalMainFrame(testScriptMessage(testFrame(true, nullptr), nullptr)));
  EXPECT_FALSE(fromPortalMainFrame(testScriptMessage(nullptr, nullptr)));
}

TEST(MessageText, IsEmptyForANullBodyOrOneThatIsNoString) {
  EXPECT_EQ(messageText(testScriptMessage(nullptr, nullptr)), "");
  // Not an NSString: it is never asked for UTF8String.
  EXPECT_EQ(messageText(testScriptMessage(nullptr, testWindow())), "");
}

}  // namespace
}  // namespace tv::viewer::mac
