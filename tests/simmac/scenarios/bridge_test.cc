// The native message bridge through the simulated WebKit: who gets answered, the exact reply
// script, the busy answer of a full queue, and the close message.

#include <filesystem>

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

RunOptions viewerWith(const std::string& script) {
  return RunOptions{.arguments = {driver::LaunchLink(kTokenA)}, .script = script};
}

TEST(Bridge, OnlyTheMainFrameOfThePortalOriginIsAnsweredAndTheReplyIsExact) {
  const std::string hello = R"({"request":{"rid":1,"cmd":"hello"}})";
  // None of these may be answered: wrong frame, wrong origin, or a text that is no envelope.
  const std::vector<std::string> dropped = {
      "script-message sub " + kOrigin + " " + hello,
      "script-message main https://evil.example.com " + hello,
      "script-message main http://" + kOrigin.substr(8) + " " + hello,
      "script-message main " + kOrigin + ":8443 " + hello,
      "script-message main " + kOrigin + ".evil.example " + hello,
      MainMessage("null"),
      MainMessage(""),
      MainMessage("[]"),
      MainMessage("hello"),
      MainMessage(R"({"request":{"rid":4294967296,"cmd":"hello"}})"),
      MainMessage(R"({"request":{"rid":-1,"cmd":"hello"}})"),
      MainMessage(R"({"request":{"rid":7,"cmd":5}})"),
      MainMessage(R"({"request":{"rid":8,"cmd":"hello"}} x)"),
      MainMessage("{}"),
      MainMessage(R"({"close":false})"),
      "script-message-null main " + kOrigin,
  };
  std::string script;
  for (const auto& line : dropped) script += "at 0.3 " + line + "\n";
  script += "at 0.3 " + MainMessage(R"({"request":{"rid":5,"cmd":"hello"}})") + "\n";
  script += "wait webview.evaluate 1\nat 0.3 close-window\n";

  Sandbox sandbox;
  RunResult run = sandbox.Run(viewerWith(script));
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(run.trace.Count("page.postMessage"), dropped.size() + 1) << run.Describe();
  auto evaluated = run.trace.All("webview.evaluate");
  ASSERT_EQ(evaluated.size(), 1u) << run.Describe();
  EXPECT_EQ(evaluated[0]->data["script"].string(),
            R"(window.__tarvelindeNativeReply && window.__tarvelindeNativeReply({"rid":5}))");
  EXPECT_FALSE(evaluated[0]->data["completionHandler"].boolean());
  EXPECT_EQ(run.trace.Count("window.performClose"), 1u);  // the scenario's own close only
}

TEST(Bridge, CloseMessageClosesTheWindowAndTerminationRemovesTheSessionFolder) {
  Sandbox sandbox;
  RunResult run =
      sandbox.Run(viewerWith("at 0.3 " + MainMessage(R"({"close":true,"request":{"rid":9,"cmd":"hello"}})") + "\n"));
  const Trace& t = run.trace;
  ExpectTerminatedThroughDelegate(run);
  size_t message = IndexOf(t, "page.postMessage");
  size_t performClose = IndexOf(t, "window.performClose", message);
  size_t close = IndexOf(t, "window.close", performClose);
  size_t ask = IndexOf(t, "delegate.shouldTerminateAfterLastWindowClosed", close);
  size_t terminate = IndexOf(t, "app.terminate", ask);
  size_t willTerminate = IndexOf(t, "delegate.willTerminate", terminate);
  ASSERT_LT(willTerminate, t.events().size()) << run.Describe();
  EXPECT_LT(performClose, IndexOf(t, "page.postMessage.done"));
  // AppKit asks about terminating once performClose: has returned, not inside it.
  EXPECT_LT(IndexOf(t, "window.performClose.done", performClose), ask);
  EXPECT_TRUE(t.First("window.performClose")->data["sender"].isNull());
  EXPECT_EQ(t.First("delegate.shouldTerminateAfterLastWindowClosed")->data["reply"].integer(), 1);
  // The request that came with the close is neither handled nor answered.
  EXPECT_EQ(t.Count("webview.evaluate"), 0u);
  EXPECT_TRUE(Exists(CacheRoot(sandbox.home())));
  EXPECT_TRUE(SessionFolders(sandbox.home()).empty()) << run.Describe();
}

TEST(Bridge, AReloadDuringReadsGivesTheNewDocumentExactlyItsOwnReplies) {
  // The first document offers a file and asks for five reads of it; their answers are kept from
  // the main thread until the page has been loaded again and the new document, whose request ids
  // start again at 1, has asked for its own hello with id 2.
  Sandbox sandbox;
  const std::string folder = sandbox.root() + "/files";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/notiz.txt", "Notiz");
  const std::string script = "at 0.3 pasteboard-set-files " + folder + "/notiz.txt\n" + "at 0.3 " +
                             MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
                             "\n"
                             "wait webview.evaluate 1\n"
                             "at 0.3 perform-hold\n"
                             "at 0.3 repeat 5 2 " +
                             MainMessage(R"({"request":{"rid":$n,"cmd":"read","id":1,"offset":0,"length":100}})") +
                             "\n"
                             "wait perform.held 5\n"
                             "at 0.3 navigate main " +
                             driver::ViewerAddress(kTokenA) +
                             "\n"
                             "wait webview.commit 2\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":2,"cmd":"hello"}})") +
                             "\n"
                             "wait perform.held 6\n"
                             "at 0.3 perform-release\n"
                             "wait webview.evaluate 2\n"
                             "at 0.3 close-window\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  EXPECT_EQ(Replies(run.trace),
            (std::vector<std::string>{R"({"rid":1,"files":[{"id":1,"name":"notiz.txt","size":5}]})", R"({"rid":2})"}))
      << run.Describe();
  // Both documents' commits reached the controller.
  auto commits = run.trace.All("webview.commit");
  ASSERT_EQ(commits.size(), 2u);
  for (const Event* commit : commits) EXPECT_TRUE(commit->data["delegateAnswers"].boolean());
  EXPECT_EQ(run.trace.Count("webview.commit.done"), 2u);
}

TEST(Bridge, FullQueueAnswersBusyAtOnceAndEveryQueuedRequestLater) {
  // The worker takes request 1 and waits for the main thread to read the pasteboard, which is kept
  // from serving performs; 2..257 fill the queue; 258..300 are answered busy at once. After the
  // release all 257 are answered in queue order.
  const std::string script =
      "at 0.3 perform-hold\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
      "\n"
      "wait perform.held 1\n"
      "at 0.3 repeat 299 2 " +
      MainMessage(R"({"request":{"rid":$n,"cmd":"hello"}})") +
      "\n"
      "wait webview.evaluate 43\n"
      "at 0.3 perform-release\n"
      "wait webview.evaluate 300\n"
      "at 0.3 close-window\n";
  Sandbox sandbox;
  RunResult run = sandbox.Run(viewerWith(script));
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 300u) << run.Describe();
  for (int rid = 258; rid <= 300; ++rid) {
    EXPECT_EQ(replies[static_cast<size_t>(rid - 258)],
              "{\"rid\":" + std::to_string(rid) + ",\"error\":\"Lokaler Viewer ist ausgelastet\"}");
  }
  // The waiting clipboard read of an empty pasteboard, then the queue in order.
  EXPECT_EQ(replies[43], R"({"rid":1})");
  for (int rid = 2; rid <= 257; ++rid) {
    EXPECT_EQ(replies[static_cast<size_t>(42 + rid)], "{\"rid\":" + std::to_string(rid) + "}") << rid;
  }
  // The read that request 1 waited for ran after the release (the stand-in pasteboard aborts off
  // the main thread).
  EXPECT_LT(IndexOf(run.trace, "perform.release"),
            IndexOf(run.trace, "pasteboard.readObjects", IndexOf(run.trace, "perform.hold")));
  // The three clipboard hand-offs (an empty pasteboard is asked for files, then for text, then for
  // an image) and each handled request's reply were posted to the main thread on their own,
  // without waiting.
  auto posts = run.trace.All("perform.onMainThread");
  EXPECT_EQ(posts.size(), 3u + 257u);
  for (const Event* post : posts) {
    EXPECT_EQ(post->data["selector"].string(), "drainQueue:");
    EXPECT_EQ(post->data["target"].string(), "TarvelindeViewerController");
    EXPECT_FALSE(post->data["wait"].boolean());
    EXPECT_FALSE(post->data["fromMainThread"].boolean());
  }
}

}  // namespace
}  // namespace simmac::scenarios
