// Clipboard traffic through the stand-in pasteboard: a received file put on the pasteboard and
// kept after quitting, and local files and text read from it.

#include <filesystem>

#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

// Follows one file through begin, chunk, finish and clipboard-write, then reads it back. Because
// the file is still referenced from the pasteboard at the end, its session folder must survive the
// close of the application.
TEST(Clipboard, ReceivedFileGoesOnThePasteboardAndOutlivesTheApplication) {
  const std::string script =
      "at 0.3 " + MainMessage(R"({"request":{"rid":1,"cmd":"begin","id":1,"name":"bericht.txt","size":11}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"chunk","id":1,"offset":0,"data":"SGFsbG8gV2VsdCE="}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"finish","id":1}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":4,"cmd":"clipboard-write","ids":[1]}})") +
      "\n"
      "wait webview.evaluate 4\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":5,"cmd":"clipboard-read"}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":6,"cmd":"drag","ids":[1]}})") +
      "\n"
      "wait webview.evaluate 6\n"
      "at 0.3 close-window\n";
  // The first wait makes sure that the write has been answered before the file is read back and
  // dragged. The second lets all six replies arrive before the window closes.
  Sandbox sandbox;
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);

  auto sessions = SessionFolders(sandbox.home());
  // Exactly one folder is left. Without a received file on the pasteboard, termination would have
  // removed it.
  ASSERT_EQ(sessions.size(), 1u) << run.Describe();
  // The file lies below the session folder in a folder named after its transfer id, here 1, under
  // the name given in begin.
  const std::string file = CacheRoot(sandbox.home()) + "/" + sessions[0] + "/1/bericht.txt";
  // Eleven characters, the size that begin announced, delivered by a single chunk at offset 0.
  EXPECT_EQ(ReadFile(file), "Hallo Welt!");

  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 6u) << run.Describe();
  EXPECT_EQ(replies[0], R"({"rid":1})");
  EXPECT_EQ(replies[1], R"({"rid":2})");
  EXPECT_EQ(replies[2], R"({"rid":3})");
  EXPECT_EQ(replies[3], R"({"rid":4})");
  // Read back from the pasteboard, the file is recognised as the received one.
  EXPECT_EQ(replies[4], R"({"rid":5,"files":[{"id":1,"name":"bericht.txt","size":11,"remoteId":1}],"remote":true})");
  // The viewer's drag function always refuses.
  EXPECT_EQ(replies[5],
            "{\"rid\":6,\"error\":\"Drag \\u0026 Drop in den Finder wird auf dem Mac nicht unterst\xC3\xBCtzt. "
            "Bitte Cmd+V im Finder verwenden.\"}");

  // The one expected item is a file URL with no text beside it. The same string is compared with
  // the write and with the final state.
  const std::string items = R"([{"url":"file://)" + file + R"("}])";
  auto writes = run.trace.All("pasteboard.write");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0]->data["result"].boolean());
  EXPECT_EQ(writes[0]->data["items"].dump(), items);
  // The search starts at the first page message, so an earlier clear would not count. The old
  // contents must be cleared before the new item is written.
  EXPECT_LT(IndexOf(run.trace, "pasteboard.clearContents", IndexOf(run.trace, "page.postMessage")), writes[0]->index);
  // The final state equals what was written, so quitting neither emptied nor changed the
  // pasteboard.
  EXPECT_EQ(run.trace.First("pasteboard.final")->data["items"].dump(), items);
}

// Files win over text: the first read returns the local file, and only once the pasteboard holds
// text alone does a read return text. Each wait keeps the script from changing the pasteboard
// under an unanswered request.
TEST(Clipboard, LocalFilesAndTextAreReadFromThePasteboard) {
  Sandbox sandbox;
  const std::string folder = sandbox.root() + "/files";
  std::filesystem::create_directory(folder);
  // Five bytes, which is the size that the first reply must report.
  WriteFile(folder + "/notiz.txt", "Notiz");
  const std::string script =
      // The web address is no file URL: the reading option leaves it out.
      "at 0.3 pasteboard-set-urls file://" + folder +
      "/notiz.txt https://example.com/page\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"read","id":1,"offset":0,"length":100}})") +
      "\n"
      "wait webview.evaluate 2\n"
      "at 0.3 pasteboard-set-text Gr\xC3\xBC\xC3\x9F"
      "e aus <dem> B\xC3\xBCro & mehr\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"clipboard-read"}})") +
      "\n"
      "wait webview.evaluate 3\n"
      "at 0.3 close-window\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 3u) << run.Describe();
  // A local file has an id, a name and a size but neither remoteId nor the remote flag, which mark
  // a file received from the page.
  EXPECT_EQ(replies[0], R"({"rid":1,"files":[{"id":1,"name":"notiz.txt","size":5}]})");
  // The page asked for 100 bytes of a file of five. The read stops at the end of the file and
  // gives what there is, with no error.
  EXPECT_EQ(replies[1], R"({"rid":2,"data":"Tm90aXo="})");
  EXPECT_EQ(replies[2],
            "{\"rid\":3,\"text\":\"Gr\xC3\xBC\xC3\x9F"
            "e aus \\u003cdem\\u003e B\xC3\xBCro \\u0026 mehr\"}");
  // Holds for every object read in the run, whichever step caused it: only NSURL is asked for,
  // with the file-URLs-only option set.
  for (const Event* read : run.trace.All("pasteboard.readObjects")) {
    EXPECT_TRUE(read->data["fileURLsOnly"].boolean());
    EXPECT_EQ(read->data["classes"].dump(), R"(["NSURL"])");
  }
}

TEST(Clipboard, QuitWhileAClipboardReadWaitsForTheMainThreadEndsAtOnce) {
  // The worker holds the host's lock while it waits for the main thread; the main thread closes the
  // host when it terminates. The waiting read must give way, and the session folder goes or stays
  // by the usual rule: kept only when files from it were put on the pasteboard.
  const std::string received =
      "at 0.3 " + MainMessage(R"({"request":{"rid":1,"cmd":"begin","id":1,"name":"bericht.txt","size":5}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"chunk","id":1,"offset":0,"data":"SGFsbG8="}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"finish","id":1}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":4,"cmd":"clipboard-write","ids":[1]}})") +
      "\n"
      "wait webview.evaluate 4\n";
  // The hold comes before the read, and the script waits until the hand-off is held before it
  // quits. No release follows, so the read cannot be completed by the main thread and has to be
  // given up.
  const std::string waitingRead =
      "at 0.3 perform-hold\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":9,"cmd":"clipboard-read"}})") +
      "\n"
      "wait perform.held 1\n"
      "at 0.3 quit\n";
  struct Case {
    const char* name;
    std::string script;
    // Whether the session folder must still exist after the quit.
    bool sessionKept;
  };
  // Both cases end in the same waiting read. The second first receives a file and puts it on the
  // pasteboard, which alone turns the expected result from removed to kept.
  const Case cases[] = {
      {"nothing on the pasteboard", waitingRead, false},
      {"a received file on the pasteboard", received + waitingRead, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sandbox sandbox;
    // If the worker and the main thread waited for each other, the run would never end by itself.
    // The limit turns that into a failure with a message.
    RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = c.script, .timeoutSeconds = 30});
    ASSERT_FALSE(run.timedOut) << run.Describe();
    ExpectTerminatedThroughDelegate(run);
    const Trace& t = run.trace;
    // The read was handed to the main thread and was still waiting when the quit came.
    const size_t held = IndexOf(t, "perform.held");
    EXPECT_LT(held, IndexOf(t, "event.quit")) << run.Describe();
    EXPECT_EQ(t.Count("perform.release"), 0u);
    // The abandoned read gets no reply at all, not even an error, while the replies to requests 1
    // to 4 are allowed.
    for (const std::string& reply : Replies(t)) EXPECT_EQ(reply.find(R"("rid":9)"), std::string::npos) << reply;
    EXPECT_EQ(SessionFolders(sandbox.home()).size(), c.sessionKept ? 1u : 0u) << run.Describe();
    if (c.sessionKept) {
      // The kept folder must also be usable: the file still has its contents, and the pasteboard
      // still points to it.
      const std::string file = CacheRoot(sandbox.home()) + "/" + SessionFolders(sandbox.home())[0] + "/1/bericht.txt";
      EXPECT_EQ(ReadFile(file), "Hallo");
      EXPECT_EQ(t.First("pasteboard.final")->data["items"].dump(), R"([{"url":"file://)" + file + R"("}])");
    }
  }
}

TEST(Clipboard, PasteboardIsOnlyEverUsedOnTheMainThread) {
  // Every clipboard command the worker serves reaches the stand-in pasteboard, which aborts off
  // the main thread; the start of the host reads it as well.
  Sandbox sandbox;
  const std::string folder = sandbox.root() + "/files";
  std::filesystem::create_directory(folder);
  WriteFile(folder + "/a.txt", "a");
  // Goes through a read of a local file, a write of a received file and a read of text, so that
  // each kind of clipboard command crosses to the main thread at least once.
  const std::string script = "at 0.3 pasteboard-set-files " + folder +
                             "/a.txt\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
                             "\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":2,"cmd":"begin","id":1,"name":"b.txt","size":1}})") +
                             "\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":3,"cmd":"chunk","id":1,"offset":0,"data":"Yg=="}})") +
                             "\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":4,"cmd":"finish","id":1}})") +
                             "\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":5,"cmd":"clipboard-write","ids":[1]}})") +
                             "\n"
                             "wait webview.evaluate 5\n"
                             "at 0.3 pasteboard-set-text Text\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":6,"cmd":"clipboard-read"}})") +
                             "\n"
                             "wait webview.evaluate 6\n"
                             "at 0.3 close-window\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 6u) << run.Describe();
  // The local file is reported as id 1, and the transfer that follows uses id 1 as well. The write
  // of that transfer still succeeds, so the two do not collide.
  EXPECT_EQ(replies[0], R"({"rid":1,"files":[{"id":1,"name":"a.txt","size":1}]})");
  EXPECT_EQ(replies[4], R"({"rid":5})");
  EXPECT_EQ(replies[5], R"({"rid":6,"text":"Text"})");
  EXPECT_EQ(run.trace.Count("pasteboard.write"), 1u);
  // At least one for the start of the host and one for each of the two clipboard-read requests.
  // The text read counts too, since files are asked for before text.
  EXPECT_GE(run.trace.Count("pasteboard.readObjects"), 3u);
}

TEST(Clipboard, AFileWhosePathIsNotUTF8IsRefusedAndThePasteboardKept) {
  // stringWithUTF8String: makes no string of such a path; the pasteboard is left as it was.
  Sandbox sandbox;
  // The literal is split after \xDF because the following e is a hex digit and would otherwise
  // become part of the escape.
  const std::string home = sandbox.home() +
                           "/Gr\xFC\xDF"
                           "e";  // Latin-1 bytes in the folder name
  std::filesystem::create_directory(home);
  const std::string script =
      "at 0.3 pasteboard-set-text vorher\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":1,"cmd":"begin","id":1,"name":"a.txt","size":1}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"chunk","id":1,"offset":0,"data":"YQ=="}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"finish","id":1}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":4,"cmd":"clipboard-write","ids":[1]}})") +
      "\n"
      "wait webview.evaluate 4\n"
      "at 0.3 close-window\n";
  // HOME is replaced for this run, so the received file is stored below the folder with the odd
  // name and its full path contains those bytes.
  RunResult run =
      sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script, .environment = {{"HOME", home}}});
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 4u) << run.Describe();
  // Only the last reply is checked for the refusal, since storing the file works and it is putting
  // it on the pasteboard that fails.
  EXPECT_NE(replies[3].find("Dateien konnten nicht in die Zwischenablage gelegt werden"), std::string::npos)
      << replies[3];
  // Shows that the refusal came from the string conversion. The two counts after it show that this
  // happened before the pasteboard was cleared or written.
  EXPECT_GE(run.trace.Count("foundation.invalidUTF8"), 1u);
  EXPECT_EQ(run.trace.Count("pasteboard.write"), 0u);
  EXPECT_EQ(run.trace.Count("pasteboard.clearContents"), 0u);
  // The text set at the start of the script is still the only item, so a failed write costs the
  // user nothing that was copied before.
  EXPECT_EQ(run.trace.First("pasteboard.final")->data["items"].dump(), R"([{"text":"vorher"}])");
}

// Sends a recording in one chunk and expects it below the home folder instead of in a session
// folder. The extension given as WEBM comes out in lower case.
TEST(Recording, SessionRecordingGoesIntoTheMoviesFolder) {
  const std::string script =
      "at 0.3 " + MainMessage(R"({"request":{"rid":1,"cmd":"record-begin","id":3,"name":"Sitzung.WEBM"}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"record-chunk","id":3,"offset":0,"data":"R0lGODlh"}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"record-end","id":3}})") +
      "\n"
      "wait webview.evaluate 3\n"
      "at 0.3 close-window\n";
  // A home folder written with a trailing slash gives the same cleaned path.
  for (const char* suffix : {"", "/"}) {
    SCOPED_TRACE(std::string("HOME suffix \"") + suffix + "\"");
    Sandbox sandbox;
    RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)},
                                 .script = script,
                                 .environment = {{"HOME", sandbox.home() + suffix}}});
    ExpectTerminatedThroughDelegate(run);
    // Built from the home folder without the suffix, so both rounds must arrive at the same path,
    // with no doubled slash in the replies.
    const std::string path = sandbox.home() + "/Movies/Tarvelinde/Sitzung.webm";
    std::vector<std::string> replies = Replies(run.trace);
    ASSERT_EQ(replies.size(), 3u) << run.Describe();
    // The path is already known at record-begin and is reported again at record-end. The chunk in
    // between is answered with its rid alone.
    EXPECT_EQ(replies[0], R"({"rid":1,"text":")" + path + R"("})");
    EXPECT_EQ(replies[1], R"({"rid":2})");
    EXPECT_EQ(replies[2], R"({"rid":3,"text":")" + path + R"("})");
    EXPECT_EQ(ReadFile(path), "GIF89a");
  }
}

}  // namespace
}  // namespace simmac::scenarios
