// The navigation policy through WebKit's decision block and UI delegate, with the recording open.

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

// Drives the viewer through scripted navigations, new-window requests and load failures, then
// reads the recorded trace to see what was let through, cancelled or handed to the default
// browser. Each test runs its script in a sandbox started with the first token's launch link and
// compares events with expectations by position, so script order and expected order have to agree.
// The first load leaves a decision of its own in the trace, which a test that counts decisions has
// to allow for. The scripts finish with close-window, which leads to the application's regular
// termination.
struct NavigationCase {
  std::string target;  // main, sub or none (a new window)
  std::string url;
  long policy;         // 0 cancel, 1 allow
  bool opened;         // handed to the default browser
};

TEST(Navigation, DecisionTableThroughTheBlockLayout) {
  const std::string host = kOrigin.substr(8);
  // The main-frame rows show how narrow the match is: an upper-case scheme and an encoded slash
  // still pass, while a trailing slash, a capital V, user info, a fragment or an explicit port 443
  // sends the address to the browser. Cancelled addresses that are not http or https are opened
  // nowhere. The sub-frame rows are allowed whatever their scheme.
  const std::vector<NavigationCase> cases = {
      {"main", kOrigin + "/viewer", 1, false},
      {"main", kOrigin + "/viewer/local?t=" + kTokenB, 1, false},
      {"main", "HTTPS://" + host + "/viewer", 1, false},
      {"main", kOrigin + "/viewer%2Flocal", 1, false},
      {"main", kOrigin + "/viewer/", 0, true},
      {"main", kOrigin + "/Viewer", 0, true},
      {"main", kOrigin + "/other/page", 0, true},
      {"main", "https://user@" + host + "/viewer", 0, true},
      {"main", kOrigin + "/viewer#fragment", 0, true},
      {"main", "https://" + host + ":443/viewer", 0, true},
      {"main", "https://other.example.com/viewer", 0, true},
      {"main", "http://" + host + "/viewer", 0, true},
      {"main", "mailto:someone@example.com", 0, false},
      {"main", "about:blank", 0, false},
      {"main", "", 0, false},
      {"sub", "https://ads.example.net/frame", 1, false},
      {"sub", "mailto:someone@example.com", 1, false},
      {"none", "https://other.example.com/popup", 0, true},
      {"none", kOrigin + "/viewer", 1, false},
  };
  std::string script;
  for (const auto& c : cases) script += "at 0.3 navigate " + c.target + " " + c.url + "\n";
  script += "at 0.3 close-window\n";
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);

  // The decisions of the page's navigations, in order; the first load's own decision comes before.
  std::vector<const Event*> decisions;
  // The first load is recognised by its address alone, so no case may use the viewer address of
  // token A: its decision would be dropped here too and the counts below would differ. The table's
  // local address carries token B.
  for (const Event* e : run.trace.All("navigation.decision")) {
    if (e->data["url"].string() != driver::ViewerAddress(kTokenA)) decisions.push_back(e);
  }
  // Has to stop the test on a mismatch, since the loop below indexes decisions by the position of
  // the case.
  ASSERT_EQ(decisions.size(), cases.size()) << run.Describe();
  std::vector<std::string> expectedOpened;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(decisions[i]->data["url"].string(), cases[i].url);
    EXPECT_EQ(decisions[i]->data["policy"].integer(), cases[i].policy) << cases[i].target << " " << cases[i].url;
    EXPECT_EQ(decisions[i]->data["call"].integer(), 1);
    if (cases[i].opened) expectedOpened.push_back(cases[i].url);
  }
  // Compares number and order as well as text: of the 19 cases, the 9 marked opened must appear in
  // table order. Started joins the arguments with spaces, so an option passed along with the
  // address would show up as a difference.
  EXPECT_EQ(Started(run.trace, "open"), expectedOpened);
  ExpectStartedProgramsRan(run.trace, "open");
}

TEST(Navigation, NewWindowsAreNeverMadeAndOnlyWebAddressesOpen) {
  // The portal's own viewer address is opened in the browser here, although the decision table
  // above allows it for a navigation without a target frame. The two delegate methods answer
  // separately, and this one never yields a second viewer window.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"https://other.example.com/popup", true},
      {"http://other.example.com/popup", true},
      {kOrigin + "/viewer", true},
      {"mailto:someone@example.com", false},
      {"about:blank", false},
      {"", false},
  };
  std::string script;
  for (const auto& [url, opened] : cases) script += "at 0.3 new-window " + url + "\n";
  script += "at 0.3 close-window\n";
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  auto created = run.trace.All("uidelegate.createWebView");
  ASSERT_EQ(created.size(), cases.size()) << run.Describe();
  std::vector<std::string> expectedOpened;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(created[i]->data["implemented"].boolean());
    // A null result tells WebKit that no web view was made for the request, so the page gets no
    // new window even where the address goes to the browser.
    EXPECT_TRUE(created[i]->data["result"].isNull()) << cases[i].first;
    if (cases[i].second) expectedOpened.push_back(cases[i].first);
  }
  EXPECT_EQ(Started(run.trace, "open"), expectedOpened);
  ExpectStartedProgramsRan(run.trace, "open");
  EXPECT_EQ(run.trace.Count("webview.init"), 1u);
}

// Calling a null block would crash, so the delegate has to test it before answering. The script
// uses one address that would be allowed and one that would be cancelled, which takes both
// outcomes past that test.
TEST(Navigation, NullDecisionBlockIsNotCalled) {
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                               .script = "at 0.3 navigate-null-block main " + kOrigin +
                                         "/viewer\n"
                                         "at 0.3 navigate-null-block main mailto:someone@example.com\n"
                                         "at 0.3 close-window\n"});
  ExpectTerminatedThroughDelegate(run);
  std::vector<const Event*> returned;
  for (const Event* e : run.trace.All("navigation.returned")) {
    if (e->data["nullBlock"].boolean()) returned.push_back(e);
  }
  ASSERT_EQ(returned.size(), 2u) << run.Describe();
  EXPECT_EQ(returned[0]->data["calls"].integer(), 0);
  EXPECT_EQ(run.trace.Count("navigation.decision"), 1u);  // the first load's only
  EXPECT_TRUE(Started(run.trace, "open").empty());
}

TEST(Navigation, AnUnreachablePortalIsExplainedInTheWindowWithAWayToTryAgain) {
  const std::string viewer = driver::ViewerAddress(kTokenA);
  const std::string reason = "Es konnte keine Verbindung zum Server hergestellt werden.";
  // The failed load commits nothing, so the first commit waited for is that of the failure page.
  // Only then does the network come back; the second wait holds the about:blank attempt until the
  // viewer page has replaced the failure page.
  const std::string script =
      "at launch network-down\n"
      "wait webview.commit 1\n"
      "at 0.3 network-down off\n"
      // The user clicks the page's link, which loads the viewer page again.
      "at 0.3 navigate main " +
      viewer +
      "\n"
      "wait webview.commit 2\n"
      // The failure page was let in once; the page itself may not go to about:blank.
      "at 0.3 navigate main about:blank\n"
      "at 0.3 close-window\n";
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  const Trace& t = run.trace;
  // ExpectTerminatedThroughDelegate demands an empty standard error, and this run writes a line
  // there, so the ending is checked by hand.
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  EXPECT_EQ(t.Count("runtime.crash"), 0u);
  EXPECT_EQ(t.Count("delegate.willTerminate.done"), 1u);
  // One line on standard error, with the reason.
  EXPECT_EQ(run.standardError, "Viewer-Seite konnte nicht geladen werden: " + reason + "\n");

  ASSERT_EQ(t.Count("navigation.failProvisional"), 1u) << run.Describe();
  EXPECT_TRUE(t.First("navigation.failProvisional")->data["delegateAnswers"].boolean());
  auto pages = t.All("webview.loadHTMLString");
  ASSERT_EQ(pages.size(), 1u) << run.Describe();
  // Without a base URL the page counts as about:blank, which is why that address turns up in the
  // decisions and commits below.
  EXPECT_TRUE(pages[0]->data["baseURL"].isNull());
  const std::string& html = pages[0]->data["html"].string();
  EXPECT_NE(html.find("Die Viewer-Seite konnte nicht geladen werden."), std::string::npos) << html;
  EXPECT_NE(html.find("Grund: " + reason), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"" + viewer + "\">Erneut versuchen</a>"), std::string::npos) << html;
  EXPECT_LT(IndexOf(t, "navigation.failProvisional"), pages[0]->index);

  std::vector<std::pair<std::string, long>> decisions;
  for (const Event* e : t.All("navigation.decision"))
    decisions.emplace_back(e->data["url"].string(), e->data["policy"].integer());
  // In order: the first load, the failure page, the retry, and the page's own attempt at
  // about:blank. The same address gets 1 and later 0, so the permission must be used up by the
  // failure page and not stay open.
  EXPECT_EQ(decisions, (std::vector<std::pair<std::string, long>>{
                           {viewer, 1}, {"about:blank", 1}, {viewer, 1}, {"about:blank", 0}}));
  std::vector<std::string> commits;
  for (const Event* e : t.All("webview.commit")) commits.push_back(e->data["url"].string());
  EXPECT_EQ(commits, (std::vector<std::string>{"about:blank", viewer}));
  EXPECT_TRUE(driver::Dialogs(t).empty());
  EXPECT_TRUE(Started(t, "open").empty());
}

TEST(Navigation, AReplacedLoadAndAPolicyCancelShowNothing) {
  // WebKit reports both as failed provisional navigations: a load that the next one replaced
  // (NSURLErrorDomain -999) and one that a policy decision stopped (WebKitErrorDomain 102).
  const std::string script =
      "wait webview.commit 1\n"
      "at 0.3 navigation-fails NSURLErrorDomain -999 abgebrochen\n"
      "at 0.3 navigation-fails WebKitErrorDomain 102 Laden des Frames unterbrochen\n"
      "wait navigation.failProvisional.done 2\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":1,"cmd":"hello"}})") +
      "\n"
      "wait webview.evaluate 1\n"
      "at 0.3 close-window\n";
  // The script waits for both failures to be handled before it posts the hello message, and for
  // the reply before it closes the window. The reply therefore proves that the page is still
  // served after the failures.
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  auto failures = run.trace.All("navigation.failProvisional");
  ASSERT_EQ(failures.size(), 2u) << run.Describe();
  EXPECT_EQ(failures[0]->data["code"].integer(), -999);
  EXPECT_EQ(failures[1]->data["domain"].string(), "WebKitErrorDomain");
  for (const Event* failure : failures) EXPECT_TRUE(failure->data["delegateAnswers"].boolean());
  // No failure page, no line on standard error (checked above), and the page goes on being answered.
  EXPECT_EQ(run.trace.Count("webview.loadHTMLString"), 0u);
  EXPECT_EQ(Replies(run.trace), (std::vector<std::string>{R"({"rid":1})"}));
}

}  // namespace
}  // namespace simmac::scenarios
