// The web content process ends under the viewer page: the page is loaded again once, a second end
// within a minute shows the failure page with its retry link, and the host with its session and
// offers lives on until the user quits.

#include <filesystem>

#include "scenarios/scenario_helpers.h"
#include "viewer/load_failure_page.h"

namespace simmac::scenarios {
namespace {

TEST(WebContent, AnEndedPageComesBackOnceThenTheFailurePageAndTheSessionLivesOn) {
  Sandbox sandbox;
  const std::string folder = sandbox.root() + "/files";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/notiz.txt", "Notiz");
  const std::string viewer = driver::ViewerAddress(kTokenA);
  auto readOffer = [](int rid) {
    return MainMessage("{\"request\":{\"rid\":" + std::to_string(rid) +
                       ",\"cmd\":\"read\",\"id\":1,\"offset\":0,\"length\":100}}");
  };
  const std::string script = "at 0.3 pasteboard-set-files " + folder + "/notiz.txt\n" + "at 0.3 " +
                             MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
                             "\n"
                             "wait webview.evaluate 1\n"
                             "at 0.3 web-content-terminated\n"
                             "wait webview.commit 2\n"
      // The page that came back reads the offer the first one was given: the same host.
                             "at 0.3 " +
                             readOffer(2) +
                             "\n"
                             "wait webview.evaluate 2\n"
                             "at 0.3 web-content-terminated\n"
                             "wait webview.commit 3\n"
      // The user follows the failure page's link, and the page reads the offer once more.
                             "at 0.3 navigate main " +
                             viewer +
                             "\n"
                             "wait webview.commit 4\n"
                             "at 0.3 " +
                             readOffer(3) +
                             "\n"
                             "wait webview.evaluate 3\n"
                             "at 0.3 key q\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  const Trace& t = run.trace;
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  EXPECT_EQ(t.Count("runtime.crash"), 0u);
  // One line on standard error for each end.
  const std::string line = std::string(tv::viewer::kDisplayEndedLabel) + ": " + tv::viewer::kDisplayUnknownText + "\n";
  EXPECT_EQ(run.standardError, line + line);

  auto ended = t.All("webview.contentTerminated");
  ASSERT_EQ(ended.size(), 2u) << run.Describe();
  for (const Event* e : ended) EXPECT_TRUE(e->data["delegateAnswers"].boolean());
  // Loaded again once: the first load and one more, and no load of WebKit's own.
  auto loads = t.All("webview.loadRequest");
  ASSERT_EQ(loads.size(), 2u) << run.Describe();
  for (const Event* load : loads) EXPECT_EQ(load->data["url"].string(), viewer);
  EXPECT_LT(ended[0]->index, loads[1]->index);
  EXPECT_EQ(t.Count("navigation.action"), 4u) << run.Describe();  // two loads, the failure page, the retry

  // After the second end, the failure page with its reason and the retry link.
  auto pages = t.All("webview.loadHTMLString");
  ASSERT_EQ(pages.size(), 1u) << run.Describe();
  EXPECT_LT(ended[1]->index, pages[0]->index);
  const std::string& html = pages[0]->data["html"].string();
  EXPECT_NE(html.find(std::string("Grund: ") + tv::viewer::kDisplayEndedReason), std::string::npos) << html;
  EXPECT_NE(html.find("href=\"" + viewer + "\">Erneut versuchen</a>"), std::string::npos) << html;
  std::vector<std::string> commits;
  for (const Event* e : t.All("webview.commit")) commits.push_back(e->data["url"].string());
  EXPECT_EQ(commits, (std::vector<std::string>{viewer, viewer, "about:blank", viewer}));

  // Every page got its answers from the one host, whose offer outlived both ends.
  EXPECT_EQ(Replies(t), (std::vector<std::string>{R"({"rid":1,"files":[{"id":1,"name":"notiz.txt","size":5}]})",
                                                  R"({"rid":2,"data":"Tm90aXo="})", R"({"rid":3,"data":"Tm90aXo="})"}));
  // Command-Q ends it as always: through the delegate, which removes the session folder.
  EXPECT_LT(IndexOf(t, "menu.keyEquivalent"), IndexOf(t, "delegate.willTerminate.done"));
  EXPECT_EQ(t.Count("delegate.willTerminate.done"), 1u);
  EXPECT_TRUE(Exists(CacheRoot(sandbox.home())));
  EXPECT_TRUE(SessionFolders(sandbox.home()).empty()) << run.Describe();
}

}  // namespace
}  // namespace simmac::scenarios

namespace simmac::scenarios {
namespace {

// The hand-off address carries a one-time token: once the viewer document it led to has committed,
// neither the reload after an end nor the failure page's link goes back to it.
TEST(WebContent, ReloadsAndTheRetryLinkGoToTheLastCommittedViewerDocument) {
  Sandbox sandbox;
  const std::string handOff = driver::ViewerAddress(kTokenA);
  const std::string viewer = std::string(TV_PORTAL_ORIGIN) + "/viewer?t=" + kTokenA;
  const std::string script =
      "wait webview.commit 1\n"
      "at 0.3 navigate main " +
      viewer +
      "\n"
      "wait webview.commit 2\n"
      "at 0.3 web-content-terminated\n"
      "wait webview.commit 3\n"
      "at 0.3 web-content-terminated\n"
      "wait webview.commit 4\n"
      "at 0.3 key q\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  const Trace& t = run.trace;
  EXPECT_EQ(run.exitStatus, 0) << run.Describe();
  std::vector<std::string> loads;
  for (const Event* load : t.All("webview.loadRequest")) loads.push_back(load->data["url"].string());
  EXPECT_EQ(loads, (std::vector<std::string>{handOff, viewer})) << run.Describe();
  auto pages = t.All("webview.loadHTMLString");
  ASSERT_EQ(pages.size(), 1u) << run.Describe();
  const std::string& html = pages[0]->data["html"].string();
  EXPECT_NE(html.find("href=\"" + viewer + "\">Erneut versuchen</a>"), std::string::npos) << html;
  EXPECT_EQ(html.find(handOff), std::string::npos) << html;
}

}  // namespace
}  // namespace simmac::scenarios
