/*
 * Drives the viewer's application core through a recording shell instead of a real window.
 * Messages go in through the core's entry points. They queue until a worker, where a test starts
 * one, answers them and posts a drain, and the test then calls drain() on its own thread and
 * compares the scripts the shell was given. Tests without a worker rely on the queue standing
 * still, so its size shows what was accepted. The launch tests play the platform's part as well:
 * they call didFinishLaunching, openURLs and noLaunchLink in the order under test and read the
 * shell's lists afterwards.
 */
#include "viewer/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/base64.h"
#include "platform/home_folder.h"
#include "support/files.h"
#include "support/memory_clipboard.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv::viewer {
namespace {

using namespace std::chrono_literals;
using test::ErrorText;
using test::IsOk;
using test::MemoryClipboard;

// Records what the core asks of the platform. Drain posts are counted; tests call drain()
// themselves, as the main run loop would.
class FakeShell : public Shell {
 public:
  // The worker may call this from its own thread, so the count changes under the lock that
  // waitForPosts and RunEventsUntil wait with.
  void PostDrain() override {
    std::lock_guard lock(mu);
    ++posts;
    posted.notify_all();
  }
  // Recorded without the lock, unlike the posts: scripts must be evaluated on the test's own
  // thread.
  void EvaluateScript(const std::string& script) override { scripts.push_back(script); }
  void CloseWindow() override { ++closes; }
  void Terminate() override { ++terminates; }
  void ScheduleNoLaunchLink(double seconds) override { scheduled.push_back(seconds); }
  void ShowMessage(const std::string& title, const std::string& text, DialogIcon icon) override {
    const char* word = icon == DialogIcon::Stop ? "stop" : icon == DialogIcon::Note ? "note" : "caution";
    // The message is recorded before duringMessage runs, and std::exchange empties that member
    // first, so a message shown from inside the callback cannot start it again.
    messages.push_back(title + "|" + text + "|" + word);
    // What arrives while a modal message runs the events.
    if (duringMessage) std::exchange(duringMessage, nullptr)();
  }
  // Runs one drain for each post not yet counted in drained. Tests that call drain() directly
  // leave drained behind, so a later run here may drain more often than there is work; such a
  // drain finds nothing.
  void RunEventsUntil(const std::function<bool()>& done) override {
    // The main thread's events here are the drain posts.
    while (!done()) {
      std::unique_lock lock(mu);
      // The short timeout has done() asked again even when no post arrives, since whatever makes
      // it true need not come with a post.
      posted.wait_for(lock, 10ms, [&] { return posts > drained; });
      if (posts > drained) {
        ++drained;
        // The mutex is not recursive: a PostDrain from inside drain() would deadlock if the lock
        // were still held.
        lock.unlock();
        if (app) app->drain();
      }
    }
  }
  Result<std::string> UserRecordingsFolder() override {
    // An empty recordings member stands for a platform without such a folder; the core then leaves
    // RecordRoot empty.
    if (recordings.empty()) return Fail("kein Ordner");
    return recordings;
  }
  std::string DragRefusedText() const override { return "Ziehen geht hier nicht."; }
  Status OpenViewer(const std::string& token) override {
    // The token is noted before the failure is returned, so opened counts attempts, not successes.
    opened.push_back(token);
    if (!openError.empty()) return Fail(openError);
    return Ok();
  }

  // n is the total since the shell was made, not the number of new posts: a test that waited for 3
  // waits for 4 to see one more. After ten seconds it gives false, so a stuck worker fails the
  // test rather than hanging it.
  bool waitForPosts(int n) {
    std::unique_lock lock(mu);
    return posted.wait_for(lock, 10s, [&] { return posts >= n; });
  }

  std::mutex mu;
  std::condition_variable posted;
  int posts = 0;
  std::vector<std::string> scripts;
  int closes = 0;
  int terminates = 0;
  std::vector<double> scheduled;
  std::vector<std::string> messages;
  std::vector<std::string> opened;
  std::string openError;
  std::string recordings;
  // Set by a test after both objects exist, because App needs the shell in its constructor. While
  // it is null, RunEventsUntil counts posts without draining.
  App* app = nullptr;
  int drained = 0;
  std::function<void()> duringMessage;
};

// The complete script expected for a reply: the default prefix opens a call, the JSON is its
// argument, and the parenthesis closes it.
std::string script(const std::string& json) { return std::string(kReplyPrefix) + json + ")"; }

// 43 characters is a length the core accepts as a token; the launch tests show a shorter one being
// passed over.
const std::string kToken(43, 'T');
const std::string kLink = "tarvelinde-viewer:" + kToken;

TEST(AppMessage, DropsEverythingThatIsNoEnvelope) {
  FakeShell shell;
  App app(shell, "");
  // The rid 4294967296 is 2^32, one more than 32 bits hold, and -1 lies below the range. The text
  // ending in " x" holds a valid envelope with something after it, and the last two are valid
  // objects that ask for nothing.
  for (const char* text : {"", "null", "[]", "[1]", "hallo", "{\"request\":{\"rid\":4294967296,\"cmd\":\"hello\"}}",
                           "{\"request\":{\"rid\":-1,\"cmd\":\"hello\"}}", "{\"request\":{\"rid\":1,\"cmd\":5}}",
                           "{\"request\":{\"rid\":1,\"cmd\":\"hello\"}} x", "{}", "{\"close\":false}"}) {
    app.message(text);
  }
  // No worker runs here, so a request wrongly accepted would still be in the queue.
  EXPECT_EQ(app.requests().size(), 0u);
  EXPECT_TRUE(shell.scripts.empty());
  EXPECT_EQ(shell.closes, 0);
}

TEST(AppMessage, CloseWinsOverARequestInTheSameMessage) {
  FakeShell shell;
  App app(shell, "");
  app.message(R"({"close":true,"request":{"rid":1,"cmd":"hello"}})");
  // This way in matches the key without regard to case; bridgeMessage below refuses the same text.
  app.message(R"({"Close":true})");
  EXPECT_EQ(shell.closes, 2);
  EXPECT_EQ(app.requests().size(), 0u);
  EXPECT_TRUE(shell.scripts.empty());
}

// The road the page can take by itself: only the bridge's two texts, re-checked as the bridge does.
TEST(AppBridgeMessage, TakesOnlyTheTwoTextsTheBridgeMakes) {
  FakeShell shell;
  App app(shell, "");
  // Each text is off by one thing: a space, the case of a key, an extra or repeated key, a command
  // of the wrong type or none, or one of the refused commands connect and disconnect. The repeated
  // "request" keys matter because a parser that keeps the last one would see something other than
  // a check that read the first.
  for (const char* text : {R"({"Close":true})",
                           R"({"close": true})",
                           R"({"close":true} )",
                           R"( {"close":true})",
                           R"({"close":1})",
                           R"({"request":{"rid":1,"cmd":"hello"},"close":true})",
                           R"({"close":true,"request":{"rid":2,"cmd":"hello"}})",
                           R"({"Request":{"rid":3,"cmd":"hello"}})",
                           R"( {"request":{"rid":4,"cmd":"hello"}})",
                           R"({"request": {"rid":5,"cmd":"hello"}})",
                           R"({"request":{"rid":6,"cmd":"connect"}})",
                           R"({"request":{"rid":7,"cmd":"disconnect"}})",
                           R"({"request":{"rid":8}})",
                           R"({"request":{"rid":9,"cmd":null}})",
                           R"({"request":{"rid":11,"cmd":"hello"},"request":null})",
                           R"({"request":{"rid":12,"cmd":"hello"},"request":{"cmd":"connect"}})",
                           R"({"request":{"rid":13,"cmd":"hello"}} x)",
                           R"({"request":{"rid":14,"cmd":5}})",
                           "",
                           "null"}) {
    app.bridgeMessage(text);
  }
  EXPECT_EQ(shell.closes, 0);
  EXPECT_EQ(app.requests().size(), 0u);
  EXPECT_TRUE(shell.scripts.empty());

  app.bridgeMessage(R"({"request":{"rid":20,"cmd":"hello"}})");
  // "connected" passes although it begins with the refused "connect": the command is compared
  // whole, not by its beginning.
  app.bridgeMessage(R"({"request":{"rid":21,"cmd":"connected","data":"AAAA"}})");
  // The page's world hands on an empty command, and the page gets its "unknown command" answer.
  app.bridgeMessage(R"({"request":{"rid":22,"cmd":""}})");
  EXPECT_EQ(app.requests().size(), 3u);
  app.bridgeMessage(R"({"close":true})");
  EXPECT_EQ(shell.closes, 1);
}

TEST(AppMessage, AFullQueueIsAnsweredAtOnceWithBusy) {
  FakeShell shell;
  App app(shell, "");
  // Without a worker nothing leaves the queue, so 256 messages fill it exactly and message 257 is
  // the first to be refused.
  for (int i = 0; i < 256; ++i) app.message(R"({"request":{"rid":1,"cmd":"hello"}})");
  EXPECT_TRUE(shell.scripts.empty());
  app.message(R"({"request":{"rid":7,"cmd":"hello"}})");
  // The answer is there without any drain, and the refused request was not queued: the size below
  // is still 256.
  ASSERT_EQ(shell.scripts.size(), 1u);
  EXPECT_EQ(shell.scripts[0], script(R"({"rid":7,"error":"Lokaler Viewer ist ausgelastet"})"));
  EXPECT_EQ(app.requests().size(), 256u);
}

// The shell decides how a reply script begins; the core writes every reply that way.
TEST(AppReply, EveryReplyBeginsWithTheShellsPrefix) {
  class PlainShell : public FakeShell {
   public:
    std::string_view ReplyPrefix() const override { return kPlainReplyPrefix; }
  };
  PlainShell shell;
  App app(shell, "");
  // Two ways to a reply are checked: the busy answer, written while message() runs, and reply()
  // called directly. Both must ask the shell for its prefix.
  for (int i = 0; i < 256; ++i) app.message(R"({"request":{"rid":1,"cmd":"hello"}})");
  app.message(R"({"request":{"rid":7,"cmd":"hello"}})");
  connector::Response read;
  read.RID = 3;
  // A block travels as base64 in "data": the three bytes "abc" become "YWJj".
  read.Block = "abc";
  app.reply(read);
  EXPECT_EQ(shell.scripts, (std::vector<std::string>{
                               R"(window.__tarvelindeNativeReply({"rid":7,"error":"Lokaler Viewer ist ausgelastet"}))",
                               R"(window.__tarvelindeNativeReply({"rid":3,"data":"YWJj"}))"}));
}

// A home folder of its own, as HOME.
class AppWithHost : public ::testing::Test {
 protected:
  // The order of these members matters: home copies the folder's path and homeSetting uses home.
  // They are destroyed in reverse, so the HOME setting goes before the folder is removed.
  test::TempDir homeFolder{"tv-app"};
  const std::string home = homeFolder.path();
  test::ScopedEnv homeSetting{"HOME", home};
};

TEST_F(AppWithHost, RequestsTravelThroughTheWorkerAndComeBackInOrder) {
  FakeShell shell;
  // The trailing slash is there to be cleaned away: RecordRoot below has a single one before
  // "Tarvelinde".
  shell.recordings = home + "/Filme/";
  App* app = new App(shell, "");  // the worker outlives the test; the record is never freed
  ASSERT_THAT(app->createHost(std::make_shared<MemoryClipboard>(), home + "/cache"), IsOk());
  EXPECT_EQ(app->host->CacheRoot, home + "/cache/Tarvelinde/ViewerClipboard");
  EXPECT_EQ(app->host->RecordRoot, home + "/Filme/Tarvelinde");
  app->message(R"({"request":{"rid":5,"cmd":"hello"}})");
  // Command names are matched with their case, so "HELLO" is unknown while "hello" is answered.
  app->message(R"({"request":{"rid":6,"cmd":"HELLO"}})");
  app->startWorker();
  ASSERT_TRUE(shell.waitForPosts(2));
  app->drain();  // one drain takes both jobs
  app->drain();  // the second post finds nothing
  ASSERT_EQ(shell.scripts.size(), 2u);
  EXPECT_EQ(shell.scripts[0], script(R"({"rid":5})"));
  EXPECT_EQ(shell.scripts[1], script(R"({"rid":6,"error":"Unbekannter Connector-Befehl"})"));
  app->shutdown();
  struct stat st;
  EXPECT_NE(::stat(app->host->SessionDir().c_str(), &st), 0) << "session folder removed on shutdown";
}

// After the main frame commits a new document, answers to what the document before it asked are not
// delivered: the new one has its own rids, and rid 1 must get its own answer, not the old rid 1's.
TEST_F(AppWithHost, AnswersGoOnlyToTheDocumentThatAsked) {
  FakeShell shell;
  App* app = new App(shell, "");  // the worker outlives the test; the record is never freed
  ASSERT_THAT(app->createHost(std::make_shared<MemoryClipboard>(), home + "/cache"), IsOk());
  app->documentCommitted();
  // An unknown command on purpose: its answer would carry an error, so it cannot be mistaken for
  // the plain {"rid":1} due to the next document.
  app->message(R"({"request":{"rid":1,"cmd":"gibt-es-nicht"}})");
  app->message(R"({"request":{"rid":2,"cmd":"hello"}})");
  app->documentCommitted();
  app->message(R"({"request":{"rid":1,"cmd":"hello"}})");
  app->startWorker();
  // All three requests are worked on and posted, the two outdated ones too; their answers are
  // dropped at the drain, which leaves one script.
  ASSERT_TRUE(shell.waitForPosts(3));
  app->drain();
  EXPECT_EQ(shell.scripts, std::vector<std::string>{script(R"({"rid":1})")});
  // The current document's busy answer is its own too.
  app->documentCommitted();
  app->message(R"({"request":{"rid":3,"cmd":"hello"}})");
  ASSERT_TRUE(shell.waitForPosts(4));
  app->drain();
  ASSERT_EQ(shell.scripts.size(), 2u);
  EXPECT_EQ(shell.scripts[1], script(R"({"rid":3})"));
  app->shutdown();
}

// Block buffers and the reply's script buffer go round between the messages: a chunk's buffer is
// lent to a read, a read's to the next, one reply's script buffer to the next reply. No answer may
// carry another's bytes.
TEST_F(AppWithHost, BuffersGoRoundWithoutCarryingBytesFromOneAnswerToTheNext) {
  std::string content(65536 + 5, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
  // is 1792 + 1, which is 1 in eight bits. A block from the wrong offset or left over from an
  // earlier answer therefore shows.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
  test::WriteFile(home + "/offered.bin", content);
  auto clipboard = std::make_shared<MemoryClipboard>();
  clipboard->files = {home + "/offered.bin"};
  FakeShell shell;
  App* app = new App(shell, "");  // the worker outlives the test; the record is never freed
  ASSERT_THAT(app->createHost(clipboard, home + "/cache"), IsOk());
  app->startWorker();
  const std::string chunk = base64::Encode(std::string(65536, 'X'));
  const std::string read = R"(,"cmd":"read","id":1,)";
  // The order mixes what a buffer can go through: a chunk full of 'X', a read that fails, a full
  // block, a short one, an empty one, then a chunk again. The file has 65541 bytes, so the read at
  // 65539 gets 2 bytes although it asks for 65536, and the one at 65541 is at the end and has no
  // "data" at all.
  const std::pair<std::string, std::string> steps[] = {
      {R"({"request":{"rid":1,"cmd":"clipboard-read"}})",
       R"({"rid":1,"files":[{"id":1,"name":"offered.bin","size":65541}]})"},
      {R"({"request":{"rid":2,"cmd":"begin","id":7,"name":"a.bin","size":131072}})", R"({"rid":2})"},
      {R"({"request":{"rid":3,"cmd":"chunk","id":7,"offset":0,"data":")" + chunk + "\"}}", R"({"rid":3})"},
      {R"({"request":{"rid":4)" + read + R"("offset":0,"length":-1}})",
       R"({"rid":4,"error":"Ungültige lokale Dateianforderung"})"},
      {R"({"request":{"rid":5)" + read + R"("offset":0,"length":65536}})",
       R"({"rid":5,"data":")" + base64::Encode(content.substr(0, 65536)) + "\"}"},
      {R"({"request":{"rid":6)" + read + R"("offset":65539,"length":65536}})",
       R"({"rid":6,"data":")" + base64::Encode(content.substr(65539)) + "\"}"},
      {R"({"request":{"rid":7)" + read + R"("offset":65541,"length":3}})", R"({"rid":7})"},
      {R"({"request":{"rid":8,"cmd":"chunk","id":7,"offset":65536,"data":")" + chunk + "\"}}", R"({"rid":8})"},
      {R"({"request":{"rid":9,"cmd":"hello"}})", R"({"rid":9})"},
  };
  int posts = 0;
  for (const auto& [message, answer] : steps) {
    app->message(message);
    // One message at a time, each with one post and one script, so that a buffer is back before
    // the next step can borrow it.
    ASSERT_TRUE(shell.waitForPosts(++posts));
    app->drain();
    ASSERT_EQ(shell.scripts.size(), static_cast<size_t>(posts));
    EXPECT_EQ(shell.scripts.back(), script(answer)) << message.substr(0, 60);
  }
  app->shutdown();
}

// A shell may run the page at once, and the page may be answered again from inside: each script
// stays whole.
TEST(AppReply, AReplyFromInsideAnEvaluatedScriptLeavesTheOuterOneWhole) {
  class NestingShell : public FakeShell {
   public:
    void EvaluateScript(const std::string& script) override {
      // nested is set before the inner reply, which comes back into this method; otherwise it
      // would recurse without end. The outer script is recorded only after the inner reply is
      // finished, so an inner reply that overwrote the outer text would be seen.
      if (!nested && app != nullptr) {
        nested = true;
        connector::Response inner;
        inner.RID = 2;
        inner.Error = "innen";
        app->reply(inner);
      }
      FakeShell::EvaluateScript(script);
    }
    bool nested = false;
  };
  NestingShell shell;
  App app(shell, "");
  shell.app = &app;
  connector::Response outer;
  outer.RID = 1;
  outer.Text = "aussen";
  app.reply(outer);
  // The second outer reply has no nested one and shows that the script buffer is still good after
  // the nesting. The order of the scripts is therefore rid 2, 1, 1.
  app.reply(outer);
  ASSERT_EQ(shell.scripts.size(), 3u);
  EXPECT_EQ(shell.scripts[0], script(R"({"rid":2,"error":"innen"})"));
  EXPECT_EQ(shell.scripts[1], script(R"({"rid":1,"text":"aussen"})"));
  EXPECT_EQ(shell.scripts[2], script(R"({"rid":1,"text":"aussen"})"));
}

TEST_F(AppWithHost, CleanedFoldersTheShellsDragTextAndNoRecordingsWithoutAFolder) {
  FakeShell shell;
  App app(shell, "");
  ASSERT_THAT(app.createHost(std::make_shared<MemoryClipboard>(), home + "//cache/./"), IsOk());
  EXPECT_EQ(app.host->CacheRoot, home + "/cache/Tarvelinde/ViewerClipboard");
  EXPECT_EQ(app.host->RecordRoot, "") << "the shell had no recordings folder";
  // Dragging nothing and dragging two files both end in the shell's refusal text.
  for (const auto& paths : {std::vector<std::string>{}, std::vector<std::string>{"/a", "/b"}}) {
    auto dragged = app.host->Drag(paths);
    EXPECT_THAT(dragged, ErrorText("Ziehen geht hier nicht."));
  }
  app.shutdown();
}

TEST_F(AppWithHost, MissingHomeAndFailedStart) {
  // An unset HOME and an empty one must give the same error.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv noHome("HOME", none);
    EXPECT_THAT(platform::HomeFromEnvironment(), ErrorText("$HOME is not defined"));
  }

  FakeShell shell;
  App app(shell, "");
  // A plain file where the cache folder belongs: the cache root cannot be made.
  test::WriteFile(home + "/cache", "im Weg");
  auto started = app.createHost(std::make_shared<MemoryClipboard>(), home + "/cache");
  ASSERT_FALSE(started);
  // The text has a prefix for the user, while the underlying error stays reachable through
  // cause().
  EXPECT_TRUE(started.error().text().starts_with("Lokale Zwischenablage: ")) << started.error().text();
  ASSERT_NE(started.error().cause(), nullptr);
  EXPECT_NE(app.host, nullptr) << "kept, so that termination closes it";
}

TEST(AppLaunch, LinkOnTheCommandLineOpensAtOnce) {
  FakeShell shell;
  App app(shell, kToken);
  app.didFinishLaunching();
  EXPECT_EQ(shell.opened, std::vector<std::string>{kToken});
  EXPECT_TRUE(shell.scheduled.empty());
  // The test stands in for the timer: a notice that comes due after a viewer was opened must do
  // nothing.
  app.noLaunchLink();
  EXPECT_TRUE(shell.messages.empty());
}

TEST(AppLaunch, WithoutALinkTheNoticeComesAndTheApplicationQuits) {
  FakeShell shell;
  App app(shell, "");
  app.didFinishLaunching();
  EXPECT_EQ(shell.scheduled, std::vector<double>{2.0});
  app.noLaunchLink();
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], std::string("Tarvelinde Viewer|") + kNoLaunchLinkText + "|note");
  EXPECT_EQ(shell.terminates, 1);
  EXPECT_TRUE(shell.opened.empty());
}

TEST(AppLaunch, ALinkThatArrivesWhileTheNoticeIsUpKeepsItsViewer) {
  FakeShell shell;
  App app(shell, "");
  app.didFinishLaunching();
  // The link arrives inside ShowMessage, so the core has to look again after the message returns,
  // before it decides to terminate.
  shell.duringMessage = [&] { app.openURLs({kLink}); };
  app.noLaunchLink();
  EXPECT_EQ(shell.opened, std::vector<std::string>{kToken});
  EXPECT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.terminates, 0) << "closing the notice must not end the session that opened meanwhile";
}

TEST(AppLaunch, OpenURLsTakesTheFirstGoodLinkOnceAndOnlyOnce) {
  FakeShell shell;
  App app(shell, "");
  app.didFinishLaunching();
  const std::string a = "tarvelinde-viewer://" + std::string(43, 'A') + "/";
  const std::string b = "tarvelinde-viewer:" + std::string(43, 'B');
  // The first two are passed over, one for its scheme and one for its length. Link a is taken, its
  // slashes stripped down to the 43 characters, and b is ignored although it is good, both here
  // and in the later call.
  app.openURLs({"https://example.com/", "tarvelinde-viewer:kurz", a, b});
  EXPECT_EQ(shell.opened, std::vector<std::string>{std::string(43, 'A')});
  app.openURLs({b});
  app.noLaunchLink();
  EXPECT_EQ(shell.opened.size(), 1u);
  EXPECT_TRUE(shell.messages.empty());
  EXPECT_EQ(shell.terminates, 0);
}

TEST(AppLaunch, AFailedOpeningIsShownAndEndsTheApplication) {
  FakeShell shell;
  shell.openError = "Lokale Zwischenablage: kaputt";
  App app(shell, kToken);
  app.didFinishLaunching();
  ASSERT_EQ(shell.messages.size(), 1u);
  EXPECT_EQ(shell.messages[0], "Tarvelinde Viewer|Lokale Zwischenablage: kaputt|stop");
  EXPECT_EQ(shell.terminates, 1);
  app.openURLs({kLink});  // still counts as started
  EXPECT_EQ(shell.opened.size(), 1u);
}

}  // namespace
}  // namespace tv::viewer
