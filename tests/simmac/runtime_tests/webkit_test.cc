// The stand-in WebKit is as strict as WebKit where the shell could get it wrong: a decision
// handler must be called, the web view keeps a copy of its configuration, and only main-frame
// navigations that are allowed commit, each reported to the navigation delegate.

#include <string>
#include <vector>

#include "appkit/appkit.h"
#include "foundation/foundation.h"
#include "foundation/run_loop.h"
#include "foundation/scenario.h"
#include "runtime/simmac.h"
#include "runtime_tests/frameworks.h"

namespace {

using simmac::Send;

struct DecisionLiteral {
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void*, NSInteger);
};

// What the probe delegate answers: a policy, or no call at all (-1).
NSInteger answer = 1;
std::vector<std::string> commits;

void decidePolicy(id, SEL, id, id action, void* block) {
  if (answer < 0) return;
  auto* literal = static_cast<DecisionLiteral*>(block);
  literal->invoke(literal, answer);
}
void didCommit(id, SEL, id webView, id) {
  commits.push_back(simmac::TextOf(Send<id>(Send<id>(webView, "URL"), "absoluteString")));
}

Class delegateClass() {
  static Class cls = [] {
    Class c = simmac::DefineClass("WebKitProbeDelegate", "NSObject");
    simmac::InstanceMethod(c, "webView:decidePolicyForNavigationAction:decisionHandler:", decidePolicy, "v@:@@@?");
    simmac::InstanceMethod(c, "webView:didCommitNavigation:", didCommit, "v@:@@");
    return c;
  }();
  return cls;
}

class WebKit : public ::testing::Test {
 protected:
  void SetUp() override {
    simmac::testing::LoadFrameworks();
    pool_ = objc_autoreleasePoolPush();
    answer = 1;
    commits.clear();
    configuration_ = Send<id>(Send<id>(objc_getClass("WKWebViewConfiguration"), "alloc"), "init");
    web_ = Send<id>(Send<id>(objc_getClass("WKWebView"), "alloc"),
                    "initWithFrame:configuration:", simmac::NSRect{0, 0, 640, 480}, configuration_);
    delegate_ = Send<id>(delegateClass(), "new");
    Send<void>(web_, "setNavigationDelegate:", delegate_);
  }
  void TearDown() override {
    objc_autoreleasePoolPop(pool_);
    simmac::Release(delegate_);
    simmac::Release(web_);
    simmac::Release(configuration_);
  }
  // Serves the run loop until nothing more is posted for a moment.
  static void settle() {
    int turns = 0;
    simmac::RunLoop::Main().RunUntil([&turns] { return ++turns > 20; }, 5);
  }

  id configuration_ = nullptr;
  id web_ = nullptr;
  id delegate_ = nullptr;

 private:
  void* pool_ = nullptr;
};

TEST_F(WebKit, ADecisionHandlerThatIsNeverCalledRaises) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  answer = -1;
  EXPECT_DEATH(simmac::RunScenarioAction("navigate", "main https://portal.example.com/viewer"),
               "Completion handler passed to -\\[WebKitProbeDelegate "
               "webView:decidePolicyForNavigationAction:decisionHandler:\\] was not called");
}

TEST_F(WebKit, TheWebViewKeepsACopyOfItsConfigurationThatSharesTheUserContentController) {
  id kept = Send<id>(web_, "configuration");
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept, configuration_);
  EXPECT_EQ(Send<id>(kept, "userContentController"), Send<id>(configuration_, "userContentController"));
}

TEST_F(WebKit, OnlyAllowedMainFrameNavigationsCommitOnALaterTurnAndTellTheDelegate) {
  simmac::RunScenarioAction("navigate", "main https://portal.example.com/first");
  // Not inside the decision: the document arrives later.
  EXPECT_TRUE(commits.empty());
  settle();
  simmac::RunScenarioAction("navigate", "sub https://frame.example.com/inner");
  answer = 0;
  simmac::RunScenarioAction("navigate", "main https://portal.example.com/cancelled");
  answer = 1;
  simmac::RunScenarioAction("navigate", "main https://portal.example.com/second");
  settle();
  EXPECT_EQ(commits,
            (std::vector<std::string>{"https://portal.example.com/first", "https://portal.example.com/second"}));
}

}  // namespace
