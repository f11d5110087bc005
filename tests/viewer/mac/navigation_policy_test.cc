/*
 * Drives the navigation decisions with test objects and a hand-made block, and observes the
 * hand-off to the browser through a fake open program on PATH. actionFor() chains string, URL,
 * request and action, the same steps urlOf() walks back. navigationPolicy() returns a policy and
 * may also start open in another process, so FakePrograms is set up first, and the recorded calls
 * are waited for before they are compared.
 */
#include "viewer/mac/navigation_policy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_programs.h"
#include "support/scoped_env.h"
#include "test_objects.h"

namespace tv::viewer::mac {
namespace {

using namespace testing;

// A block literal as WebKit passes it, with room for what the test wants to know.
struct RecordingBlock {
  // The fields up to invoke follow the memory layout of a block, so their order and types must
  // stay; values lies behind them, out of the way of a caller that just uses invoke.
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void*, platform::mac::NSInteger);
  std::vector<platform::mac::NSInteger> values;
};

// A block's function receives the block itself as its first argument, which leads back to the list
// to record in.
void recordPolicy(void* block, platform::mac::NSInteger value) {
  static_cast<RecordingBlock*>(block)->values.push_back(value);
}

id asBlock(RecordingBlock& block) { return reinterpret_cast<id>(&block); }

id actionFor(id frame, const std::string& address) {
  return testAction(frame, testRequest(testURL(testString(address))));
}

TEST(CallPolicyHandler, CallsTheBlockOnceWithTheValueAndSkipsANullBlock) {
  RecordingBlock block{nullptr, 0, 0, recordPolicy, {}};
  callPolicyHandler(asBlock(block), kPolicyAllow);
  // Allow is 1 and cancel is 0; the growing list also shows that each call reaches the block
  // exactly once.
  EXPECT_EQ(block.values, std::vector<platform::mac::NSInteger>{1});
  callPolicyHandler(asBlock(block), kPolicyCancel);
  EXPECT_EQ(block.values, (std::vector<platform::mac::NSInteger>{1, 0}));
  callPolicyHandler(nullptr, kPolicyAllow);  // nothing to call, nothing fails
}

TEST(UrlOf, GivesTheRequestsAbsoluteAddressAndEmptyTextForAnyNullStep) {
  EXPECT_EQ(urlOf(actionFor(nullptr, "https://example.org/a?b#c")), "https://example.org/a?b#c");
  EXPECT_EQ(urlOf(nullptr), "");
  EXPECT_EQ(urlOf(testAction(nullptr, nullptr)), "");
  EXPECT_EQ(urlOf(testAction(nullptr, testRequest(nullptr))), "");
  EXPECT_EQ(urlOf(testAction(nullptr, testRequest(testURL(nullptr)))), "");
}

TEST(NavigationPolicy, MainFrameShowsOnlyTheViewerPageAndHandsHttpAddressesToTheBrowser) {
  FakePrograms programs({"open"});
  const std::string portal = TV_PORTAL_ORIGIN;
  struct Case {
    id frame;
    std::string address;
    platform::mac::WKNavigationActionPolicy policy;
    bool opened;
  };
  // A null frame counts as the main frame, while a frame that is not the main one may load even a
  // mailto: address. In the main frame the viewer paths stay; /viewer/ and /viewer#part are
  // refused as pages but are still web addresses, so they go to the browser, whereas mailto:,
  // about:blank and an empty address are just cancelled.
  const std::vector<Case> cases{
      {testFrame(true), portal + "/viewer/local?t=abc", kPolicyAllow, false},
      {nullptr, portal + "/viewer", kPolicyAllow, false},
      {testFrame(false), "mailto:someone@example.org", kPolicyAllow, false},
      {testFrame(false), "https://elsewhere.example.org/", kPolicyAllow, false},
      {testFrame(true), portal + "/viewer/", kPolicyCancel, true},
      {testFrame(true), portal + "/viewer#part", kPolicyCancel, true},
      {nullptr, "http://elsewhere.example.org/page", kPolicyCancel, true},
      {testFrame(true), "mailto:someone@example.org", kPolicyCancel, false},
      {testFrame(true), "about:blank", kPolicyCancel, false},
      {testFrame(true), "", kPolicyCancel, false},
  };
  std::vector<std::vector<std::string>> expectedOpens;
  for (const Case& c : cases) {
    EXPECT_EQ(navigationPolicy(actionFor(c.frame, c.address)), c.policy) << c.address;
    if (c.opened) expectedOpens.push_back({c.address});
  }
  // Without a request the address is empty, which the main frame cancels.
  EXPECT_EQ(navigationPolicy(testAction(testFrame(true), nullptr)), kPolicyCancel);

  ASSERT_TRUE(programs.waitForCalls("open", expectedOpens.size()));
  // The calls run concurrently; which came first does not matter.
  auto calls = programs.calls("open");
  std::sort(calls.begin(), calls.end());
  std::sort(expectedOpens.begin(), expectedOpens.end());
  EXPECT_EQ(calls, expectedOpens);
}

TEST(OpenExternal, StartsOpenOnlyForHttpAndHttpsAddressesAndIgnoresAMissingProgram) {
  {
    FakePrograms programs({"open"});
    for (const char* address : {"HTTPS://example.org/", "ftp://example.org/", "javascript:alert(1)", "", "https:/x"}) {
      openExternal(address);
    }
    // Comes after the refused addresses, so the record must hold this one alone; the space shows
    // that the address travels as a single argument.
    openExternal("https://example.org/a b");
    ASSERT_TRUE(programs.waitForCalls("open", 1));
    EXPECT_EQ(programs.calls("open"), (std::vector<std::vector<std::string>>{{"https://example.org/a b"}}));
  }
  test::ScopedEnv noPrograms("PATH", "/nonexistent-folder");
  openExternal("https://example.org/");  // fails to start; nothing to report
}

}  // namespace
}  // namespace tv::viewer::mac
