// The launch flow on the simulated macOS: a link on the command line, through the open-URLs
// event (before or after launching finished, several at once, a second one later), or none.

#include "scenarios/scenario_helpers.h"
#include "viewer/app.h"
#include "viewer/bridge_script.h"

namespace simmac::scenarios {
namespace {

// Each test runs the viewer in a fresh Sandbox with command-line arguments or a timed script, then
// reads what happened from the recorded trace. Most checks go through only(), which fetches the
// data of an event that has to occur exactly once. Any other count fails the test but does not
// stop it: with no event the caller gets a static empty Json, with several the first one. The
// returned reference points into the trace, so it may be used only while the RunResult is alive.
// Order is checked by comparing event positions from IndexOf.
const Json& only(const Trace& trace, const char* name) {
  static const Json nothing;
  auto all = trace.All(name);
  EXPECT_EQ(all.size(), 1u) << name;
  return all.empty() ? nothing : all.front()->data;
}

TEST(Launch, LinkOnTheCommandLineOpensTheViewerAtOnce) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {"--unrelated", "tarvelinde-viewer:tooShort", driver::LaunchLink(kTokenA),
                                             driver::LaunchLink(kTokenB)},
                               .script = "at 0.5 close-window\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);

  const Json& window = only(t, "window.init");
  EXPECT_EQ(window["x"].number(), 0);
  EXPECT_EQ(window["y"].number(), 0);
  EXPECT_EQ(window["w"].number(), 1280);
  EXPECT_EQ(window["h"].number(), 800);
  EXPECT_EQ(window["style"].integer(), 15);
  EXPECT_EQ(window["backing"].integer(), 2);
  EXPECT_FALSE(window["defer"].boolean());
  EXPECT_EQ(only(t, "window.setTitle")["title"].string(), "Tarvelinde Viewer");
  EXPECT_FALSE(only(t, "window.setReleasedWhenClosed")["value"].boolean());

  const Json& web = only(t, "webview.init");
  EXPECT_EQ(web["w"].number(), 1280);
  EXPECT_EQ(web["h"].number(), 800);
  EXPECT_EQ(web["userScripts"].integer(), 1);
  // The web view's copy of the configuration keeps website data in memory only: the store was set
  // before the web view was made (a later change would not reach the copy).
  EXPECT_TRUE(web["websiteDataStore"]["set"].boolean()) << run.Describe();
  EXPECT_FALSE(web["websiteDataStore"]["persistent"].boolean()) << run.Describe();
  EXPECT_EQ(only(t, "webview.setAutoresizingMask")["mask"].integer(), 18);

  const Json& script = only(t, "usercontent.addUserScript");
  EXPECT_EQ(script["source"].string(),
            tv::viewer::bridgeScript(tv::viewer::bridgeScriptTemplate, TV_PORTAL_ORIGIN, TV_VERSION));
  EXPECT_EQ(script["injectionTime"].integer(), 0);
  EXPECT_TRUE(script["mainFrameOnly"].boolean());

  // One controller serves as application delegate, message handler and both web view delegates.
  const long controller = only(t, "app.setDelegate")["delegate"]["id"].integer();
  EXPECT_EQ(only(t, "app.setDelegate")["delegate"]["class"].string(), "TarvelindeViewerController");
  const Json& handler = only(t, "usercontent.addHandler");
  EXPECT_EQ(handler["name"].string(), "tarvelinde");
  EXPECT_EQ(handler["handler"]["id"].integer(), controller);
  for (const char* name : {"webview.setNavigationDelegate", "webview.setUIDelegate"}) {
    EXPECT_EQ(only(t, name)["delegate"]["id"].integer(), controller) << name;
    EXPECT_TRUE(only(t, name)["delegate"]["conforms"].boolean()) << name;
  }
  EXPECT_EQ(only(t, "window.setContentView")["view"]["id"].integer(), web["id"].integer());

  // The window is shown, centred, then zoomed, the application activated, and the page loaded last.
  size_t launched = IndexOf(t, "delegate.didFinishLaunching");
  size_t content = IndexOf(t, "window.setContentView", launched);
  size_t center = IndexOf(t, "window.center", content);
  size_t front = IndexOf(t, "window.makeKeyAndOrderFront", center);
  size_t zoom = IndexOf(t, "window.zoom", front);
  size_t activate = IndexOf(t, "app.activate", zoom);
  size_t load = IndexOf(t, "webview.loadRequest", activate);
  EXPECT_LT(load, IndexOf(t, "delegate.didFinishLaunching.done")) << run.Describe();
  EXPECT_EQ(only(t, "app.activate")["selector"].string(), "activate");
  EXPECT_TRUE(only(t, "window.makeKeyAndOrderFront")["sender"].isNull());
  EXPECT_TRUE(only(t, "window.zoom")["sender"].isNull());
  EXPECT_EQ(only(t, "webview.loadRequest")["url"].string(), kOrigin + "/viewer/local?t=" + kTokenA);

  // No check for a missing link is scheduled, and nothing is shown.
  EXPECT_EQ(t.Count("timer.schedule"), 0u);
  EXPECT_TRUE(driver::Dialogs(t).empty());
  // The desktop is for the pasteboard only: no permission probe runs.
  EXPECT_EQ(t.Count("cg.call") + t.Count("ax.call"), 0u);
  // Without clipboard files the session folder goes with the host.
  EXPECT_TRUE(Exists(CacheRoot(sandbox.home())));
  EXPECT_TRUE(SessionFolders(sandbox.home()).empty());
}

TEST(Launch, WithoutALinkTheNoticeComesAfterTwoSecondsAndTheApplicationQuits) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  // With no link at all, exactly one delayed check is scheduled. The viewer started from the
  // command line schedules none.
  const Json& timer = only(t, "timer.schedule");
  EXPECT_EQ(timer["selector"].string(), "noLaunchLink:");
  EXPECT_EQ(timer["target"].string(), "TarvelindeViewerController");
  EXPECT_TRUE(timer["object"].isNull());
  EXPECT_EQ(timer["delay"].number(), 2.0);

  auto dialogs = driver::Dialogs(t);
  ASSERT_EQ(dialogs.size(), 1u) << run.Describe();
  EXPECT_EQ(dialogs[0].text, tv::viewer::kNoLaunchLinkText);
  EXPECT_EQ(dialogs[0].title, "Tarvelinde Viewer");
  EXPECT_EQ(dialogs[0].icon, "note");
  ExpectStartedProgramsRan(t, "osascript");
  const double launched = t.First("delegate.didFinishLaunching")->time;
  // The bound lies a tenth of a second under the scheduled 2.0 and has no upper limit, so a slow
  // run still passes.
  EXPECT_GE(dialogs[0].time - launched, 1.9);
  // The application quits once the dialog was closed.
  EXPECT_LT(IndexOf(t, "process.spawn"), IndexOf(t, "app.terminate"));
  EXPECT_EQ(t.Count("window.init"), 0u);
}

// The link arrives a tenth of a second before the check that is due at 2.0, and the window stays
// open until after that check. Closing it earlier would end the run before the timer could fire,
// and the test would prove nothing.
TEST(Launch, GoodLinkAt1_9SecondsOpensTheViewerAndNoNoticeFollows) {
  Sandbox sandbox;
  RunResult run =
      sandbox.Run({.script = "at 1.9 open-urls " + driver::LaunchLink(kTokenA) + "\nat 2.6 close-window\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(only(t, "webview.loadRequest")["url"].string(), driver::ViewerAddress(kTokenA));
  // The check ran and found the viewer started.
  EXPECT_LT(IndexOf(t, "event.openURLs"), IndexOf(t, "timer.fire")) << run.Describe();
  EXPECT_EQ(t.Count("timer.fire"), 1u);
  EXPECT_TRUE(driver::Dialogs(t).empty());
}

// The first event carries four addresses, and the third, with kTokenA, is the first good one. The
// second event names kTokenB in another spelling, with slashes around the token, and comes when
// the viewer is already running.
TEST(Launch, OpenURLsOpensTheFirstGoodLinkAndLaterLinksChangeNothing) {
  Sandbox sandbox;
  RunResult run =
      sandbox.Run({.script = "at 0.2 open-urls https://example.com/ tarvelinde-viewer:bad " +
                             driver::LaunchLink(kTokenA) + " " + driver::LaunchLink(kTokenB) +
                             "\nat 0.5 open-urls tarvelinde-viewer://" + kTokenB + "/\nat 0.8 close-window\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(t.Count("event.openURLs"), 2u);
  EXPECT_EQ(only(t, "webview.loadRequest")["url"].string(), driver::ViewerAddress(kTokenA));
  // Counts of one show that the later link neither builds a second window nor brings the existing
  // one to the front again.
  EXPECT_EQ(t.Count("window.init"), 1u);
  EXPECT_EQ(t.Count("window.makeKeyAndOrderFront"), 1u);
  EXPECT_EQ(t.Count("app.activate"), 1u);
  EXPECT_TRUE(driver::Dialogs(t).empty());
}

TEST(Launch, TheApplicationIsActivatedTheWayItsSystemVersionKnows) {
  // macOS 14 and later have activate (activateIgnoringOtherApps: is still there, its flag without
  // effect); macOS 13 has only activateIgnoringOtherApps:.
  struct Case {
    std::string version;
    std::string selector;
  };
  for (const Case& c :
       {Case{"13.6", "activateIgnoringOtherApps:"}, Case{"14.0", "activate"}, Case{"15.2", "activate"}}) {
    SCOPED_TRACE(c.version);
    Sandbox sandbox;
    RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                                 .script = "at 0.3 close-window\n",
                                 .environment = {{"SIMMAC_MACOS_VERSION", c.version}}});
    ExpectTerminatedThroughDelegate(run);
    const Json& activated = only(run.trace, "app.activate");
    EXPECT_EQ(activated["selector"].string(), c.selector) << run.Describe();
    if (c.selector == "activateIgnoringOtherApps:") {
      EXPECT_TRUE(activated["ignoringOtherApps"].boolean());
    }
    EXPECT_LT(IndexOf(run.trace, "window.zoom"), IndexOf(run.trace, "app.activate"));
  }
}

// Here the link comes in before didFinishLaunching, so the page load has to precede that event
// too. Unlike a start from the command line, a check still fires, which is why the window is kept
// open until 2.5.
TEST(Launch, LinkDeliveredBeforeLaunchingFinishedOpensTheViewer) {
  Sandbox sandbox;
  RunResult run =
      sandbox.Run({.script = "at launch open-urls " + driver::LaunchLink(kTokenB) + "\nat 2.5 close-window\n"});
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  EXPECT_LT(IndexOf(t, "webview.loadRequest"), IndexOf(t, "delegate.didFinishLaunching")) << run.Describe();
  EXPECT_EQ(only(t, "webview.loadRequest")["url"].string(), driver::ViewerAddress(kTokenB));
  // The later check finds the viewer started and shows nothing.
  EXPECT_EQ(t.Count("timer.fire"), 1u) << run.Describe();
  EXPECT_TRUE(driver::Dialogs(t).empty());
}

}  // namespace
}  // namespace simmac::scenarios
