/*
 * Checks two ways of getting the 43-character token out of a launch link. handoffToken takes a
 * whole argument list and gives either the token or an error text, which differs for a wrong entry
 * count, a foreign prefix and a malformed rest. launchToken searches a list for the first usable
 * link and gives empty text when there is none. Both are fed from the same scheme and token
 * constants, so a link differs from a good one just where a case changes it.
 */
#include "viewer/launch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/status_matchers.h"

namespace tv::viewer {
namespace {

using test::ErrorText;
using test::IsOk;

// Holds both '_' and '-', so an accepted link also shows that these two are allowed in a token.
const std::string kToken = "AbCdEfGhIjKlMnOpQrStUvWxYz0123456789_-abcde";  // 43 characters
const std::string kScheme = "tarvelinde-viewer:";

struct LinkCase {
  std::string link;
  std::string expected;  // the token, or the error text
  bool ok;
};

class HandoffTokenCase : public testing::TestWithParam<LinkCase> {};

TEST_P(HandoffTokenCase, GivesTokenOrError) {
  const LinkCase& c = GetParam();
  auto token = handoffToken({c.link});
  if (c.ok) {
    ASSERT_THAT(token, IsOk());
    EXPECT_EQ(*token, c.expected);
  } else {
    EXPECT_THAT(token, ErrorText(c.expected));
  }
}

// Cases that swap a character keep the length at 43, so the character alone causes the refusal:
// substr(0, 20) + "/" + substr(21) is 20 + 1 + 22. The "\xC3\xA4" case is 43 characters in UTF-8
// but 42 + 2 = 44 bytes.
INSTANTIATE_TEST_SUITE_P(
    Links, HandoffTokenCase,
    testing::Values(
        LinkCase{kScheme + kToken, kToken, true}, LinkCase{kScheme + "//" + kToken, kToken, true},
        LinkCase{kScheme + kToken + "/", kToken, true}, LinkCase{kScheme + "//" + kToken + "/", kToken, true},
        LinkCase{kScheme + "-" + kToken.substr(1), "-" + kToken.substr(1), true},
        // Only one trailing slash and one leading "//" are taken off.
        LinkCase{kScheme + kToken + "//", "invalid launch link", false},
        LinkCase{kScheme + "///" + kToken, "invalid launch link", false},
        LinkCase{kScheme + kToken + "?x=1", "invalid launch link", false},
        // '$' must not match before a final line break.
        LinkCase{kScheme + kToken + "\n", "invalid launch link", false},
        LinkCase{kScheme + kToken + "/\n", "invalid launch link", false},
        LinkCase{kScheme + "\n" + kToken, "invalid launch link", false},
        LinkCase{kScheme + kToken.substr(0, 42), "invalid launch link", false},
        LinkCase{kScheme + kToken + "x", "invalid launch link", false},
        LinkCase{kScheme + "+" + kToken.substr(1), "invalid launch link", false},
        LinkCase{kScheme + kToken.substr(0, 20) + "/" + kToken.substr(21), "invalid launch link", false},
        LinkCase{kScheme + kToken.substr(0, 42) + "=", "invalid launch link", false},
        LinkCase{kScheme + "." + kToken.substr(1), "invalid launch link", false},
        LinkCase{kScheme + std::string(42, 'a') + "\xC3\xA4", "invalid launch link", false},
        LinkCase{kScheme + kToken.substr(0, 42) + std::string(1, '\0'), "invalid launch link", false},
        LinkCase{kScheme, "invalid launch link", false}, LinkCase{kScheme + "//", "invalid launch link", false},
        LinkCase{kScheme + "/", "invalid launch link", false}, LinkCase{kScheme + "///", "invalid launch link", false},
        // The prefix is compared byte for byte.
        LinkCase{"Tarvelinde-Viewer:" + kToken, "unknown launch link", false},
        LinkCase{"TARVELINDE-VIEWER:" + kToken, "unknown launch link", false},
        LinkCase{"tarvelinde-viewer", "unknown launch link", false}, LinkCase{"", "unknown launch link", false},
        LinkCase{" " + kScheme + kToken, "unknown launch link", false},
        LinkCase{"https://portal.example.com/" + kToken, "unknown launch link", false}));

TEST(HandoffToken, NeedsExactlyOneEntry) {
  // The second list repeats one good link, so duplicates count as two entries and are not merged.
  for (const auto& links : {std::vector<std::string>{}, std::vector<std::string>{kScheme + kToken, kScheme + kToken}}) {
    auto token = handoffToken(links);
    EXPECT_THAT(token, ErrorText("missing launch link"));
  }
}

TEST(LaunchToken, TakesTheFirstGoodLinkAndSkipsTheRest) {
  const std::string other = "zyxwvutsrqponmlkjihgfedcba9876543210-_ZYXWV";
  // With another length this token would be refused for its size, and the expectations below would
  // no longer test the order of links.
  ASSERT_EQ(other.size(), 43u);
  // The first three entries fail by prefix, by length and by letter case. The fourth wins after
  // its slash is removed, although a good link follows.
  EXPECT_EQ(launchToken({"-psn_0_12345", kScheme + "short", "TARVELINDE-VIEWER:" + other, kScheme + kToken + "/",
                         kScheme + other}),
            kToken);
  EXPECT_EQ(launchToken({kScheme + "//" + other, kScheme + kToken}), other);
}

TEST(LaunchToken, GivesEmptyTextWithoutAGoodLink) {
  EXPECT_EQ(launchToken({}), "");
  EXPECT_EQ(launchToken({"", "tarvelinde", kScheme, kScheme + kToken + "\n", "Tarvelinde-viewer:" + kToken}), "");
}

}  // namespace
}  // namespace tv::viewer
