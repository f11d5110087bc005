// Start-up on the simulated macOS: the controller class as the runtime sees it, the shared
// application's setup, and the failures that end in a "stop" dialog.

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

// Starts the viewer on a simulated macOS, one sandbox per run, and judges the start from the
// recorded trace. Variables beginning with SIMMAC_ take protocols, functions or whole frameworks
// away from the simulated system, or add a protocol to it. Missing protocols and functions have to
// be tolerated, so those runs open the page and need a close-window line to end. Missing
// frameworks or folders have to end in one stop dialog and no window; those runs have no script,
// because the viewer ends by itself. The framework paths serve both as expected load paths and as
// the names of loads to fail.
const char* kAppKit = "/System/Library/Frameworks/AppKit.framework/AppKit";
const char* kWebKit = "/System/Library/Frameworks/WebKit.framework/WebKit";
const char* kCoreGraphics = "/System/Library/Frameworks/CoreGraphics.framework/CoreGraphics";
const char* kCoreFoundation = "/System/Library/Frameworks/CoreFoundation.framework/CoreFoundation";
const char* kApplicationServices = "/System/Library/Frameworks/ApplicationServices.framework/ApplicationServices";

TEST(Startup, ControllerClassAndSharedApplication) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = "at 0.3 close-window\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  for (const Event* load : t.All("loader.load")) {
    // Lazy binding is 1 on both platforms, while the global flag is 8 on macOS and 0x100 on Linux,
    // which gives 9 or 0x101.
    long mode = load->data["mode"].integer();
    EXPECT_TRUE(mode == 9 || mode == 0x101) << "lazy binding with global symbols, not " << mode;
  }
  // Only the first two loads have a fixed place; the later ones are held to the mode alone.
  EXPECT_EQ(t.All("loader.load")[0]->data["path"].string(), kAppKit);
  EXPECT_EQ(t.All("loader.load")[1]->data["path"].string(), kWebKit);

  auto classes = t.All("runtime.registerClass");
  ASSERT_EQ(classes.size(), 1u) << run.Describe();
  const Json& cls = classes[0]->data;
  EXPECT_EQ(cls["name"].string(), "TarvelindeViewerController");
  EXPECT_EQ(cls["superclass"].string(), "NSObject");
  EXPECT_EQ(cls["extraBytes"].integer(), 0);
  // The runtime has no NSApplicationDelegate protocol, as on macOS: it is left out.
  EXPECT_EQ(cls["protocols"].dump(), R"(["WKScriptMessageHandler","WKNavigationDelegate","WKUIDelegate"])");
  // The text is compared as a whole, so adding a method, reordering the registration or changing a
  // signature means changing this list. In the encodings v is void, c a char-sized BOOL, @ an
  // object, : a selector and @? a block. For example, "v@:@@@?" returns nothing and takes self,
  // the selector, two objects and the decision block.
  EXPECT_EQ(cls["methods"].dump(),
            R"([["applicationDidFinishLaunching:","v@:@"],["application:openURLs:","v@:@@"],)"
            R"(["applicationShouldTerminateAfterLastWindowClosed:","c@:@"],["applicationWillTerminate:","v@:@"],)"
            R"(["userContentController:didReceiveScriptMessage:","v@:@@"],)"
            R"(["webView:decidePolicyForNavigationAction:decisionHandler:","v@:@@@?"],)"
            R"(["webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:","@@:@@@@"],)"
            R"(["drainQueue:","v@:@"],["noLaunchLink:","v@:@"],)"
            R"(["webView:didFailProvisionalNavigation:withError:","v@:@@@"],)"
            R"(["webView:didCommitNavigation:","v@:@@"],["webViewWebContentProcessDidTerminate:","v@:@"]])");
  EXPECT_EQ(cls["classMethods"].size(), 0u);

  // Each search starts where the previous one ended. A missing event gives the trace's length,
  // from which the later searches find nothing either, so the one check on running covers the
  // presence and the order of all five.
  size_t registered = IndexOf(t, "runtime.registerClass");
  size_t policy = IndexOf(t, "app.setActivationPolicy", registered);
  size_t delegate = IndexOf(t, "app.setDelegate", policy);
  size_t menu = IndexOf(t, "app.setMainMenu", delegate);
  size_t running = IndexOf(t, "app.run", menu);
  ASSERT_LT(running, t.events().size()) << run.Describe();
  EXPECT_EQ(t.First("app.setActivationPolicy")->data["policy"].integer(), 0);
  EXPECT_EQ(t.First("app.run")->data["delegate"]["class"].string(), "TarvelindeViewerController");
}

TEST(Startup, AProtocolTheSystemLacksIsLeftOut) {
  struct Case {
    std::map<std::string, std::string> environment;
    const char* protocols;
  };
  // The simulated runtime lacks NSApplicationDelegate unless it is added, so the last case, which
  // omits two more, is left with a single protocol. The remaining ones keep their order.
  const Case cases[] = {
      {{{"SIMMAC_WITH_PROTOCOLS", "NSApplicationDelegate"}},
       R"(["NSApplicationDelegate","WKScriptMessageHandler","WKNavigationDelegate","WKUIDelegate"])"},
      {{{"SIMMAC_WITH_PROTOCOLS", "NSApplicationDelegate"}, {"SIMMAC_OMIT_PROTOCOLS", "WKUIDelegate"}},
       R"(["NSApplicationDelegate","WKScriptMessageHandler","WKNavigationDelegate"])"},
      {{{"SIMMAC_OMIT_PROTOCOLS", "WKScriptMessageHandler,WKUIDelegate"}}, R"(["WKNavigationDelegate"])"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocols);
    Sandbox sandbox;
    RunResult run = sandbox.Run(
        {.arguments = {driver::LaunchLink(kTokenA)}, .script = "at 0.3 close-window\n", .environment = c.environment});
    ExpectTerminatedThroughDelegate(run);
    ASSERT_EQ(run.trace.Count("runtime.registerClass"), 1u) << run.Describe();
    EXPECT_EQ(run.trace.First("runtime.registerClass")->data["protocols"].dump(), c.protocols);
    // The page is still requested, so a missing protocol costs the class its entry and nothing
    // else.
    EXPECT_EQ(run.trace.Count("webview.loadRequest"), 1u);
  }
}

TEST(Startup, OlderCoreGraphicsWithoutScreenCaptureFunctionsStillOpens) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                               .script = "at 0.3 close-window\n",
                               .environment = {{"SIMMAC_CG_NO_SCREEN_CAPTURE", "1"}}});
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(run.trace.Count("webview.loadRequest"), 1u) << run.Describe();
  bool lookedUpPreflight = false;
  // The preflight function must be looked up and not found, and the request function must then not
  // be looked up at all.
  for (const Event* e : run.trace.All("loader.symbol")) {
    const std::string& name = e->data["name"].string();
    if (name == "CGPreflightScreenCaptureAccess") {
      lookedUpPreflight = true;
      EXPECT_FALSE(e->data["found"].boolean());
    }
    EXPECT_NE(name, "CGRequestScreenCaptureAccess") << "bound only where the preflight function exists";
  }
  // Without this, the loop would also pass on a trace in which the preflight function was never
  // asked for.
  EXPECT_TRUE(lookedUpPreflight);
  EXPECT_TRUE(driver::Dialogs(run.trace).empty());
}

TEST(Startup, AFunctionALaterSystemDroppedDoesNotStopTheViewer) {
  // CGDisplayCreateImage is obsolete in newer SDKs; nothing in clipboard-only mode calls any of the
  // bound functions, so neither one nor several missing may keep the window from opening.
  for (const char* omitted : {"CGDisplayCreateImage", "CGDisplayCreateImage,CFRelease,AXIsProcessTrustedWithOptions"}) {
    SCOPED_TRACE(omitted);
    Sandbox sandbox;
    RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                                 .script = "at 0.3 close-window\n",
                                 .environment = {{"SIMMAC_OMIT_SYMBOLS", omitted}}});
    ExpectTerminatedThroughDelegate(run);
    EXPECT_TRUE(driver::Dialogs(run.trace).empty()) << run.Describe();
    EXPECT_EQ(run.trace.Count("window.init"), 1u);
    EXPECT_EQ(run.trace.Count("webview.loadRequest"), 1u);
    size_t notFound = 0;
    std::vector<std::string> lookedUp;
    for (const Event* e : run.trace.All("loader.symbol")) {
      lookedUp.push_back(e->data["name"].string());
      if (!e->data["found"].boolean()) ++notFound;
    }
    // Each of the 21 is still looked up, the missing ones too, and the screen-capture pair after them.
    EXPECT_EQ(lookedUp.size(), 21u + 3u) << run.Describe();
    // A comma tells the two lists apart: one name gives 1 lookup that fails, the other list gives
    // 3. A list of another length would need its own count here.
    EXPECT_EQ(notFound, std::string(omitted).find(',') == std::string::npos ? 1u : 3u);
    EXPECT_EQ(run.trace.Count("cg.call") + run.trace.Count("ax.call"), 0u) << "clipboard-only mode calls none";
  }
}

// The exit status also selects the checks that follow: 1 stands for a failure before the
// application's event loop runs, 0 for one while the viewer is being opened, when the application
// can still quit in the regular way.
struct LoadFailure {
  const char* framework;
  const char* prefix;
  int exitStatus;
};

TEST(Startup, FrameworkThatFailsToLoadIsReportedInAStopDialog) {
  // AppKit and WebKit fail the start-up itself (status 1); CoreGraphics fails the opening of the
  // viewer, after which the application quits.
  const LoadFailure cases[] = {
      {kAppKit, "macOS-Framework konnte nicht geladen werden: ", 1},
      {kWebKit, "macOS-Framework konnte nicht geladen werden: ", 1},
      {kCoreGraphics, "macOS-Frameworks konnten nicht geladen werden: ", 0},
      {kCoreFoundation, "macOS-Frameworks konnten nicht geladen werden: ", 0},
      {kApplicationServices, "macOS-Frameworks konnten nicht geladen werden: ", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.framework);
    Sandbox sandbox;
    RunResult run =
        sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .environment = {{"SIMMAC_FAIL_LOAD", c.framework}}});
    EXPECT_EQ(run.exitStatus, c.exitStatus) << run.Describe();
    auto dialogs = driver::Dialogs(run.trace);
    ASSERT_EQ(dialogs.size(), 1u) << run.Describe();
    EXPECT_EQ(dialogs[0].icon, "stop");
    EXPECT_EQ(dialogs[0].title, "Tarvelinde Viewer");
    // A search with rfind limited to position 0 matches only at the very start. The singular and
    // plural wordings differ early on, so the prefix also shows which of the two loading steps
    // reported the failure.
    EXPECT_EQ(dialogs[0].text.rfind(c.prefix, 0), 0u) << dialogs[0].text;
    EXPECT_NE(dialogs[0].text.find(c.framework), std::string::npos) << dialogs[0].text;
    EXPECT_EQ(run.trace.Count("window.init"), 0u);
    if (c.exitStatus == 1) {
      // The delegate's termination cannot be expected here, because the application never ran; the
      // process exits directly with status 1.
      EXPECT_EQ(run.trace.Count("app.run"), 0u);
      ASSERT_EQ(run.trace.Count("process.exit"), 1u);
      EXPECT_EQ(run.trace.First("process.exit")->data["status"].integer(), 1);
    } else {
      // A missing event counts as the trace's length, so this fails as well when no program was
      // started. A missing app.terminate would slip through here, but the helper on the next line
      // catches it.
      EXPECT_LT(IndexOf(run.trace, "process.spawn"), IndexOf(run.trace, "app.terminate")) << run.Describe();
      ExpectTerminatedThroughDelegate(run);
    }
  }
}

// A start that cannot make its folders: one stop dialog that says why, no window, and the
// application quits through its delegate.
TEST(Startup, StartFailuresAreReportedInAStopDialogAndTheApplicationQuits) {
  // Both functions receive the sandbox because its home folder differs from run to run: prepare
  // may have to put something into it, and says may have to find its path in the dialog text.
  struct startFailure {
    const char* name;
    std::function<RunOptions(const Sandbox&)> prepare;
    std::function<void(const std::string& text, const Sandbox&)> says;
  };
  const startFailure cases[] = {
      {"no HOME",
       [](const Sandbox&) { return RunOptions{.arguments = {driver::LaunchLink(kTokenA)}, .withoutHome = true}; },
       [](const std::string& text, const Sandbox&) { EXPECT_EQ(text, "$HOME is not defined"); }},
      {"a cache root that cannot be made",
       [](const Sandbox& sandbox) {
         // The cache root lies below Library in the home folder, so a plain file of that name
         // keeps the folders from being made.
         WriteFile(sandbox.home() + "/Library", "a plain file where a folder belongs");
         return RunOptions{.arguments = {driver::LaunchLink(kTokenA)}};
       },
       [](const std::string& text, const Sandbox& sandbox) {
         // Only the beginning and the blocked path are fixed; the rest of the message is left
         // open.
         EXPECT_EQ(text.rfind("Lokale Zwischenablage: ", 0), 0u) << text;
         EXPECT_NE(text.find(sandbox.home() + "/Library"), std::string::npos) << text;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    // The argument is evaluated before the viewer starts, so whatever prepare writes is already in
    // place.
    RunResult run = sandbox.Run(c.prepare(sandbox));
    // Holds for failed starts too: status 0 and nothing on standard error, so the dialog is where
    // the reason has to appear.
    ExpectTerminatedThroughDelegate(run);
    auto dialogs = driver::Dialogs(run.trace);
    ASSERT_EQ(dialogs.size(), 1u) << run.Describe();
    c.says(dialogs[0].text, sandbox);
    EXPECT_EQ(dialogs[0].icon, "stop");
    EXPECT_LT(IndexOf(run.trace, "process.spawn"), IndexOf(run.trace, "app.terminate")) << run.Describe();
    EXPECT_EQ(run.trace.Count("window.init"), 0u);
  }
}

}  // namespace
}  // namespace simmac::scenarios
