#include "viewer/mac/controller.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "failing_loader.h"
#include "fake_programs.h"
#include "platform/mac/objc.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "test_objects.h"
#include "viewer/app.h"

namespace tv::viewer::mac {
namespace {

using namespace testing;
using platform::mac::NSInteger;
using platform::mac::NSUInteger;
using platform::mac::sel;
using platform::mac::send;

// The class can be defined once per process; every test here shares that one definition, and most
// its one instance with its record. Of the four protocols this runtime knows two.
struct Registered {
  // The order of these members matters, since they are initialised from top to bottom: frameworks
  // refers to loader, shell to frameworks, and define() hands shell to registerController. Moving
  // controller up would register it with a record that is not yet constructed.
  FailingLoader loader{std::map<std::string, std::string>{{"*", "no frameworks in this test"}}};
  platform::mac::FrameworkBinding frameworks{loader};
  MacShell shell{frameworks, ""};
  Result<id> controller;

  Registered() : controller(define()) {}

  Result<id> define() {
    // The protocols have to exist before registration, because the class is expected to adopt just
    // those the runtime knows at that moment. The null check avoids defining one twice.
    for (const char* known : {"WKScriptMessageHandler", "WKUIDelegate"}) {
      if (objc_getProtocol(known) == nullptr) simmac::DefineProtocol(known);
    }
    return registerController(shell);
  }
};

// The first caller performs the registration, whichever test that is. Later tests get the same
// record along with whatever earlier ones left in it, and must check controller for an error
// before using it.
Registered& registered() {
  static Registered* once = new Registered;  // the record must outlive every message
  return *once;
}

// A block literal as WebKit passes it.
struct RecordingBlock {
  // The first four fields follow the layout of a block header, so the code that calls the handler
  // finds invoke where it expects it: with 8-byte pointers at offset 8 + 4 + 4 = 16. The test's
  // own data has to stay behind them.
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void*, NSInteger);
  std::vector<NSInteger> values;
};
// A block's function receives the block itself as its first argument, which is how the value finds
// its way back to the right record.
void recordPolicy(void* block, NSInteger value) { static_cast<RecordingBlock*>(block)->values.push_back(value); }

// An NSArray stand-in: count and objectAtIndex:.
struct Items : simmac::Payload {
  std::vector<id> items;
};
NSUInteger itemCount(id self, SEL) { return simmac::As<Items>(self)->items.size(); }
// at() throws for an index past the end, so a loop that runs too far shows up instead of reading
// foreign memory.
id itemAt(id self, SEL, NSUInteger index) { return simmac::As<Items>(self)->items.at(index); }
// The class is defined on the first call only, since its name can be taken just once per process;
// each call then allocates a new array.
id testArray(std::vector<id> items) {
  static Class cls = [] {
    Class defined = simmac::DefineClass("ShellTestArray", "NSObject", simmac::MakePayload<Items>);
    // The type text names the result first, then self, the selector and the arguments: "Q@:" is an
    // unsigned 64-bit result with no further argument, and "@@:Q" an object result with one
    // unsigned index.
    simmac::InstanceMethod(defined, "count", itemCount, "Q@:");
    simmac::InstanceMethod(defined, "objectAtIndex:", itemAt, "@@:Q");
    return defined;
  }();
  // Callers do not release these arrays. The list is never freed either, so each array stays
  // reachable until the process ends.
  static auto* kept = new std::vector<id>;
  id array = simmac::Alloc(cls);
  kept->push_back(array);
  simmac::As<Items>(array)->items = std::move(items);
  return array;
}

bool hasArgument(const std::vector<std::string>& args, const std::string& wanted) {
  return std::find(args.begin(), args.end(), wanted) != args.end();
}

TEST(RegisterController, DefinesTheClassWithTheKnownProtocolsAndTheTwelveMethodsInOrder) {
  ASSERT_EQ(objc_getProtocol("NSApplicationDelegate"), nullptr);
  ASSERT_EQ(objc_getProtocol("WKNavigationDelegate"), nullptr);
  Registered& r = registered();
  ASSERT_THAT(r.controller, test::IsOk());

  Class cls = objc_getClass(kControllerClassName);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(class_getSuperclass(cls), objc_getClass("NSObject"));
  EXPECT_EQ(object_getClass(*r.controller), cls);
  EXPECT_EQ(simmac::ProtocolNames(cls), (std::vector<std::string>{"WKScriptMessageHandler", "WKUIDelegate"}));

  unsigned int count = 0;
  Method* methods = class_copyMethodList(cls, &count);
  std::vector<std::pair<std::string, std::string>> defined;
  for (unsigned int i = 0; i < count; ++i) {
    defined.emplace_back(sel_getName(method_getName(methods[i])), method_getTypeEncoding(methods[i]));
  }
  free(methods);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"applicationDidFinishLaunching:", "v@:@"},
      {"application:openURLs:", "v@:@@"},
      {"applicationShouldTerminateAfterLastWindowClosed:", "c@:@"},
      {"applicationWillTerminate:", "v@:@"},
      {"userContentController:didReceiveScriptMessage:", "v@:@@"},
      {"webView:decidePolicyForNavigationAction:decisionHandler:", "v@:@@@?"},
      {"webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:", "@@:@@@@"},
      {"drainQueue:", "v@:@"},
      {"noLaunchLink:", "v@:@"},
      {"webView:didFailProvisionalNavigation:withError:", "v@:@@@"},
      {"webView:didCommitNavigation:", "v@:@@"},
      {"webViewWebContentProcessDidTerminate:", "v@:@"},
  };
  EXPECT_EQ(defined, expected);
}

TEST(RegisterController, ASecondDefinitionFailsNamingTheClass) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  // Uses the shared record but keeps the outcome in a local, so the controller registered first
  // stays usable for the other tests.
  auto again = registerController(r.shell);
  ASSERT_FALSE(again);
  EXPECT_NE(again.error().text().find(kControllerClassName), std::string::npos) << again.error().text();
}

TEST(ControllerMethods, DelegateAnswersAndNavigationDecisions) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  id controller = *r.controller;
  EXPECT_EQ(send<BOOL>(controller, sel("applicationShouldTerminateAfterLastWindowClosed:"), static_cast<id>(nullptr)),
            YES);

  FakePrograms programs({"open"});
  RecordingBlock block{nullptr, 0, 0, recordPolicy, {}};
  // The frame is the action's target; a null one stands for a navigation that asks for a new
  // window.
  auto action = [](id frame, const std::string& address) {
    return testAction(frame, testRequest(testURL(testString(address))));
  };
  const SEL decide = sel("webView:decidePolicyForNavigationAction:decisionHandler:");
  // Four decisions: a foreign address in a subframe is allowed (1), the portal in the main frame
  // is allowed (1), and a mailto: address in the main frame is cancelled (0). The fourth repeats
  // the mailto: case without a handler and must simply return, so three values are recorded.
  send<void>(controller, decide, static_cast<id>(nullptr), action(testFrame(false), "https://inner.example/"),
             reinterpret_cast<id>(&block));
  send<void>(controller, decide, static_cast<id>(nullptr),
             action(testFrame(true), std::string(TV_PORTAL_ORIGIN) + "/viewer/local?t=x"),
             reinterpret_cast<id>(&block));
  send<void>(controller, decide, static_cast<id>(nullptr), action(testFrame(true), "mailto:a@example.org"),
             reinterpret_cast<id>(&block));
  send<void>(controller, decide, static_cast<id>(nullptr), action(testFrame(true), "mailto:a@example.org"),
             static_cast<id>(nullptr));
  EXPECT_EQ(block.values, (std::vector<NSInteger>{1, 1, 0}));

  // A new window is never made; its http address goes to the browser, others nowhere.
  const SEL create = sel("webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:");
  EXPECT_EQ(send<id>(controller, create, static_cast<id>(nullptr), static_cast<id>(nullptr),
                     action(nullptr, "about:blank"), static_cast<id>(nullptr)),
            nullptr);
  EXPECT_EQ(send<id>(controller, create, static_cast<id>(nullptr), static_cast<id>(nullptr),
                     action(nullptr, "https://popup.example/"), static_cast<id>(nullptr)),
            nullptr);
  // The program's call may arrive after the message has returned, so the test waits for it before
  // reading the list. The list must then hold the popup address alone; a recorded call for
  // about:blank or a mailto: address would fail the comparison.
  ASSERT_TRUE(programs.waitForCalls("open", 1));
  EXPECT_EQ(programs.calls("open"), (std::vector<std::vector<std::string>>{{"https://popup.example/"}}));
}

// An NSError stand-in: domain, code, localizedDescription.
struct ErrorFields : simmac::Payload {
  id domain = nullptr;
  NSInteger code = 0;
  id description = nullptr;
};
id errorDomain(id self, SEL) { return simmac::As<ErrorFields>(self)->domain; }
NSInteger errorCode(id self, SEL) { return simmac::As<ErrorFields>(self)->code; }
id errorDescription(id self, SEL) { return simmac::As<ErrorFields>(self)->description; }
// Builds an error whose three getters return the given values. Its class, like that of testArray,
// is defined on the first call and reused.
id testError(const std::string& domain, NSInteger code, const std::string& description) {
  static Class cls = [] {
    Class defined = simmac::DefineClass("ShellTestError", "NSObject", simmac::MakePayload<ErrorFields>);
    simmac::InstanceMethod(defined, "domain", errorDomain, "@@:");
    // 'q' is the signed 64-bit encoding, needed because codes such as -999 are negative.
    simmac::InstanceMethod(defined, "code", errorCode, "q@:");
    simmac::InstanceMethod(defined, "localizedDescription", errorDescription, "@@:");
    return defined;
  }();
  id error = simmac::Alloc(cls);  // the caller releases it
  auto* fields = simmac::As<ErrorFields>(error);
  fields->domain = testString(domain);
  fields->code = code;
  fields->description = testString(description);
  return error;
}

TEST(ControllerMethods, AFailedPageLoadIsReportedOnceButACancelledOneIsNot) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  id controller = *r.controller;
  const SEL failed = sel("webView:didFailProvisionalNavigation:withError:");
  struct Case {
    const char* domain;
    NSInteger code;
    const char* standardError;
  };
  // Silence depends on domain and code together: each domain appears once with a silent code and
  // once with a reported one. The full text is compared, so a line printed twice would fail as
  // well.
  const Case cases[] = {
      {"NSURLErrorDomain", -999, ""},  // cancelled, for instance by the next load
      {"WebKitErrorDomain", 102, ""},  // interrupted by a policy change
      {"NSURLErrorDomain", -1003, "Viewer-Seite konnte nicht geladen werden: Server nicht gefunden\n"},
      {"WebKitErrorDomain", 101, "Viewer-Seite konnte nicht geladen werden: Server nicht gefunden\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.domain) + " " + std::to_string(c.code));
    ::testing::internal::CaptureStderr();
    id error = testError(c.domain, c.code, "Server nicht gefunden");
    send<void>(controller, failed, static_cast<id>(nullptr), static_cast<id>(nullptr), error);
    simmac::Release(error);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.standardError);
  }
  ::testing::internal::CaptureStderr();
  // Without an error object nothing may be printed, not even the prefix with an empty reason.
  send<void>(controller, failed, static_cast<id>(nullptr), static_cast<id>(nullptr), static_cast<id>(nullptr));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The steps build on each other and need a shared record that has not started yet. The test leaves
// it started; no other test here sends a link to that record.
TEST(ControllerMethods, LaunchFlowReachesTheRecord) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  id controller = *r.controller;
  FakePrograms programs({"osascript"});
  test::ScopedEnv home("HOME", "/tmp");

  // Before any viewer: termination has no host to close.
  send<void>(controller, sel("applicationWillTerminate:"), static_cast<id>(nullptr));
  EXPECT_EQ(r.shell.app.host, nullptr);

  // No link yet: the notice.
  send<void>(controller, sel("noLaunchLink:"), static_cast<id>(nullptr));
  // The recorded calls add up over the whole test: one after the notice, two after the failed
  // start, and still two at the end.
  auto calls = programs.calls("osascript");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(hasArgument(calls[0], kNoLaunchLinkText));
  EXPECT_TRUE(hasArgument(calls[0], kDialogTitle));

  // Links in an open-URLs event: bad ones are skipped, the first good one opens the viewer, which
  // fails here because this test has no frameworks; the failure is shown.
  const std::string token(43, 'A');
  // Four URLs: a token that is too short, a URL made from a null string, and two good links. Only
  // one more dialog is expected, so the 'B' link does nothing once the 'A' link has started the
  // viewer.
  id urls = testArray({testURL(testString("tarvelinde-viewer:short")), testURL(nullptr),
                       testURL(testString("tarvelinde-viewer:" + token)),
                       testURL(testString("tarvelinde-viewer:" + std::string(43, 'B')))});
  send<void>(controller, sel("application:openURLs:"), static_cast<id>(nullptr), urls);
  calls = programs.calls("osascript");
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(hasArgument(calls[1], "macOS-Frameworks konnten nicht geladen werden: no frameworks in this test"));
  EXPECT_NE(calls[1][1].find("stop"), std::string::npos);

  // Started already: neither another link nor the delayed check does anything.
  send<void>(controller, sel("application:openURLs:"), static_cast<id>(nullptr),
             testArray({testURL(testString("tarvelinde-viewer:" + token))}));
  // A start that failed still counts as started, so the notice stays away here although it was
  // shown for the same message earlier.
  send<void>(controller, sel("noLaunchLink:"), static_cast<id>(nullptr));
  EXPECT_EQ(programs.calls("osascript").size(), 2u);
}

TEST(ControllerMethods, ScriptMessagesOfOtherFramesAreDropped) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  // The window is set in the shared record so that a close request that got through would be
  // counted; it stays set after this test.
  r.shell.window = testWindow();
  const std::string origin = TV_PORTAL_ORIGIN;
  id portal = testOrigin("https", origin.substr(origin.find("://") + 3), 0);
  const SEL receive = sel("userContentController:didReceiveScriptMessage:");
  // Each message breaks one condition only: the first has the portal's origin but comes from a
  // subframe, the second comes from the main frame but has another origin. A controller that
  // checked just one of the two would let one of them close the window.
  send<void>(*r.controller, receive, static_cast<id>(nullptr),
             testScriptMessage(testFrame(false, portal), testString("{\"close\":true}")));
  send<void>(
      *r.controller, receive, static_cast<id>(nullptr),
      testScriptMessage(testFrame(true, testOrigin("https", "other.example", 0)), testString("{\"close\":true}")));
  EXPECT_EQ(performCloseCount(r.shell.window), 0);
}

TEST(ControllerMethods, EachInstanceActsOnItsOwnRecord) {
  Registered& r = registered();
  ASSERT_TRUE(r.controller);
  Class cls = objc_getClass(kControllerClassName);
  ASSERT_NE(cls, nullptr);
  // Fresh records, independent of what the shared one has been through. They are declared before
  // their controllers and live until the test ends, after both controllers have been released.
  MacShell first{r.frameworks, ""};
  MacShell second{r.frameworks, ""};
  id firstController = newController(cls, first);
  id secondController = newController(cls, second);
  FakePrograms programs({"osascript"});
  test::ScopedEnv home("HOME", "/tmp");

  // A good link starts the viewer of the record it reaches (which fails here, shown in a dialog);
  // a record that has started ignores further links, another record has not started yet.
  const SEL openURLs = sel("application:openURLs:");
  // Each call builds a new array with the same token, so the differing results below come from the
  // record and not from the link.
  auto link = [] { return testArray({testURL(testString("tarvelinde-viewer:" + std::string(43, 'C')))}); };
  // The dialog count goes 1, 1, 2, 2: each record reacts to its first link and ignores its second.
  // If the started state were shared by the class, the third message would leave the count at 1.
  send<void>(firstController, openURLs, static_cast<id>(nullptr), link());
  EXPECT_EQ(programs.calls("osascript").size(), 1u);
  send<void>(firstController, openURLs, static_cast<id>(nullptr), link());
  EXPECT_EQ(programs.calls("osascript").size(), 1u);
  send<void>(secondController, openURLs, static_cast<id>(nullptr), link());
  EXPECT_EQ(programs.calls("osascript").size(), 2u);
  send<void>(secondController, openURLs, static_cast<id>(nullptr), link());
  EXPECT_EQ(programs.calls("osascript").size(), 2u);
  simmac::Release(firstController);
  simmac::Release(secondController);
}

}  // namespace
}  // namespace tv::viewer::mac
