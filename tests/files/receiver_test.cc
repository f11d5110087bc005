/*
 * Exercises the receiver that turns announced pieces of data into finished files. Start creates a
 * hidden part file in a folder supplied by a callback, Write appends to it and counts, and End
 * syncs it and renames it to a free, cleaned-up name. Overrun, early end, write errors, failed
 * commits and cancels must delete the part file and free the id. Folder choice and commit run
 * through the replaceable Exec hook, which the tests use to count calls, inject errors and look at
 * the disk just before the rename.
 */
#include "files/receiver.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/no_replace_rename.h"
#include "files/page_cache.h"
#include "files/safe_name.h"
#include "support/files.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv::files {
namespace {

using test::Exists;
using test::IsOk;
using test::List;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

constexpr int64_t kTwoGiB = int64_t{1} << 31;

// The whole name has to match, so a part name with anything before or after it does not count. The
// pattern is static and therefore compiled once.
bool IsPartName(const std::string& name) {
  static const std::regex pattern(R"(\.tarvelinde-[0-9]+\.part)");
  return std::regex_match(name, pattern);
}

class ReceiverTest : public ::testing::Test {
 protected:
  // Both hooks do the real work and only count on the side. Tests replace them midway to make just
  // the following step fail.
  ReceiverTest() {
    receiver.Exec = [this](const Receiver::Work& work) {
      ++execCalls;
      return work();
    };
    receiver.Dir = [this]() -> Result<fs::Folder> {
      ++dirCalls;
      return fs::Folder::Open(dir.path());
    };
    receiver.MaxSize = kTwoGiB;
  }

  // The error text of a failed call, or "ok".
  template <class R>
  static std::string Text(const R& result) {
    // Works for results of different value types, since it needs only the truth test and the
    // error; the value itself is not shown.
    return result ? "ok" : result.error().text();
  }

  // Declared before the receiver and so destroyed after it: the receiver can still delete leftover
  // part files while the folder exists.
  TempDir dir;
  int execCalls = 0;
  int dirCalls = 0;
  Receiver receiver;
};

TEST_F(ReceiverTest, ReceivesThroughAHiddenOwnerOnlyPartFile) {
  ASSERT_TRUE(receiver.Start(7, "report.pdf", 11, false));
  const auto entries = List(dir.path());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(IsPartName(entries[0])) << entries[0];
  struct stat st;
  // lstat does not follow links, so the entry itself is proven to be a regular file.
  ASSERT_EQ(::lstat((dir / entries[0]).c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // Write returns the total received so far, not the length of the piece: 6, then 6 again after an
  // empty piece, then 11.
  EXPECT_EQ(receiver.Write(7, "hello "), 6);
  EXPECT_EQ(receiver.Write(7, ""), 6);
  EXPECT_EQ(receiver.Write(7, "world"), 11);
  // The data is already readable in the part file before End.
  EXPECT_EQ(ReadFile(dir / entries[0]), "hello world");

  auto done = receiver.End(7);
  ASSERT_THAT(done, IsOk());
  EXPECT_EQ(done->path, dir / "report.pdf");
  EXPECT_FALSE(done->clip);
  EXPECT_EQ(ReadFile(done->path), "hello world");
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"report.pdf"});
  // Only the folder choice with file creation, and the commit, run through Exec.
  EXPECT_EQ(execCalls, 2);
  EXPECT_EQ(dirCalls, 1);
  // A successful End frees the id too, so a second one finds nothing.
  EXPECT_EQ(Text(receiver.End(7)), "unbekannte Übertragung");
}

TEST_F(ReceiverTest, EmptyFileNeedsNoWrite) {
  ASSERT_TRUE(receiver.Start(1, "leer.txt", 0, false));
  // With 0 bytes announced the transfer is complete from the start, so End succeeds straight away.
  auto done = receiver.End(1);
  ASSERT_TRUE(done);
  EXPECT_EQ(ReadFile(done->path), "");
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"leer.txt"});
}

TEST_F(ReceiverTest, MoreThanAnnouncedCancels) {
  ASSERT_TRUE(receiver.Start(1, "a", 3, false));
  EXPECT_EQ(receiver.Write(1, "abc"), 3);
  // Reaching the announced 3 bytes is fine; the fourth cancels the transfer and deletes its file.
  // After that even an empty piece is refused.
  EXPECT_EQ(Text(receiver.Write(1, "d")), "mehr Daten als angekündigt");
  EXPECT_TRUE(List(dir.path()).empty());
  EXPECT_EQ(Text(receiver.Write(1, "")), "unbekannte Übertragung");
  EXPECT_EQ(Text(receiver.End(1)), "unbekannte Übertragung");

  // One piece that overshoots from the start.
  ASSERT_TRUE(receiver.Start(2, "b", 3, false));
  EXPECT_EQ(Text(receiver.Write(2, "abcd")), "mehr Daten als angekündigt");
  EXPECT_TRUE(List(dir.path()).empty());
}

TEST_F(ReceiverTest, IncompleteEndDeletesAndFreesTheId) {
  ASSERT_TRUE(receiver.Start(1, "a.txt", 5, false));
  ASSERT_TRUE(receiver.Write(1, "abc"));
  EXPECT_EQ(Text(receiver.End(1)), "Übertragung unvollständig");
  EXPECT_TRUE(List(dir.path()).empty());
  EXPECT_EQ(Text(receiver.End(1)), "unbekannte Übertragung");
  // The failed End released the id, so it can start again with another size.
  EXPECT_TRUE(receiver.Start(1, "a.txt", 1, false));
}

TEST_F(ReceiverTest, SizeLimits) {
  struct Case {
    int64_t maxSize, size;
    std::string expected;
  };
  // A maximum of zero or below means no upper limit, but a negative size is refused even then. The
  // message rounds down to whole megabytes: 3 << 19 is 1572864 bytes, or 1.5 MB, and is shown as
  // 1.
  const Case cases[] = {
      {kTwoGiB, kTwoGiB, "ok"},
      {kTwoGiB, kTwoGiB + 1, "Datei zu groß (Limit 2048 MB)"},
      {kTwoGiB, -1, "Datei zu groß (Limit 2048 MB)"},
      {0, 0, "ok"},
      {0, INT64_MAX, "ok"},
      {0, -1, "Datei zu groß (Limit 0 MB)"},
      {-5, int64_t{1} << 40, "ok"},
      {3 << 19, (3 << 19) + 1, "Datei zu groß (Limit 1 MB)"},
      {3 << 19, 3 << 19, "ok"},
  };
  uint32_t id = 1;
  for (const auto& c : cases) {
    receiver.MaxSize = c.maxSize;
    EXPECT_EQ(Text(receiver.Start(id, "f", c.size, false)), c.expected) << c.maxSize << " " << c.size;
    // Five of the cases start successfully, so without this the last one would run into the limit
    // of four. For a refused id the call does nothing.
    receiver.Cancel(id++);
  }
  EXPECT_TRUE(List(dir.path()).empty());
}

TEST_F(ReceiverTest, RunningIdAndFourTransferLimit) {
  ASSERT_TRUE(receiver.Start(1, "a", 2, false));
  ASSERT_TRUE(receiver.Write(1, "x"));
  // The second Start names another file and size, but neither replaces the running transfer: the
  // next Write still counts on from 1 to 2.
  EXPECT_EQ(Text(receiver.Start(1, "other", 9, false)), "Übertragung läuft bereits");
  EXPECT_EQ(receiver.Write(1, "y"), 2);  // untouched

  for (uint32_t id = 2; id <= 4; ++id) ASSERT_TRUE(receiver.Start(id, "b", 1, false));
  EXPECT_EQ(Text(receiver.Start(5, "c", 1, false)), "zu viele gleichzeitige Übertragungen");
  EXPECT_EQ(List(dir.path()).size(), 4u);
  // A finished transfer gives up its slot, which lets the refused id 5 start.
  ASSERT_TRUE(receiver.End(1));
  EXPECT_TRUE(receiver.Start(5, "c", 1, false));
}

TEST_F(ReceiverTest, SafeAndCollisionFreeFinalNames) {
  // The order matters, as the second report.pdf has to find the first one in place. Folder parts
  // are dropped, a reserved device name gets an underscore in front, and a name with nothing
  // usable left becomes datei.
  const std::pair<const char*, const char*> cases[] = {
      {"report.pdf", "report.pdf"},
      {"report.pdf", "report (2).pdf"},
      {"../x/CON.txt", "_CON.txt"},
      {"..", "datei"},
  };
  uint32_t id = 1;
  for (const auto& [name, expected] : cases) {
    ASSERT_TRUE(receiver.Start(id, name, 1, false));
    ASSERT_TRUE(receiver.Write(id, "z"));
    auto done = receiver.End(id++);
    ASSERT_THAT(done, IsOk());
    EXPECT_EQ(done->path, dir / expected);
  }
  EXPECT_EQ(List(dir.path()), (std::vector<std::string>{"_CON.txt", "datei", "report (2).pdf", "report.pdf"}));
}

TEST_F(ReceiverTest, NeverWritesThroughALinkAtTheFinalName) {
  TempDir outside;
  WriteFile(outside / "victim", "precious");
  ASSERT_EQ(::symlink((outside / "victim").c_str(), (dir / "report.pdf").c_str()), 0);
  // This link points at nothing. A check that follows links would take the name for free, and
  // writing through it would create the file outside, so the result has to be number 3.
  ASSERT_EQ(::symlink((outside / "absent").c_str(), (dir / "report (2).pdf").c_str()), 0);

  ASSERT_TRUE(receiver.Start(1, "report.pdf", 3, false));
  ASSERT_TRUE(receiver.Write(1, "new"));
  auto done = receiver.End(1);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->path, dir / "report (3).pdf");
  EXPECT_EQ(ReadFile(outside / "victim"), "precious");
  EXPECT_FALSE(Exists(outside / "absent"));
  EXPECT_EQ(List(outside.path()), std::vector<std::string>{"victim"});
}

TEST(RenameNoReplace, RefusesEveryExistingEntry) {
  TempDir dir;
  WriteFile(dir / "from", "data");
  WriteFile(dir / "file", "");
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "dangling").c_str()), 0);
  // A link without a target counts as an existing entry just as a file does, and a refusal must
  // leave the source where it is.
  for (const char* taken : {"file", "dangling"}) {
    auto moved = RenameNoReplace(dir / "from", dir / taken);
    ASSERT_FALSE(moved) << taken;
    EXPECT_EQ(moved.error().errnum(), EEXIST);
  }
  EXPECT_FALSE(Exists(dir / "nowhere"));
  EXPECT_EQ(ReadFile(dir / "from"), "data");
  ASSERT_TRUE(RenameNoReplace(dir / "from", dir / "to"));
  EXPECT_EQ(ReadFile(dir / "to"), "data");
  EXPECT_FALSE(Exists(dir / "from"));
}

TEST_F(ReceiverTest, ClipboardFilesGoToTheirOwnFolder) {
  ASSERT_TRUE(receiver.Start(1, "bild.png", 2, true));
  const std::string sub = dir / "Zwischenablage";
  struct stat st;
  ASSERT_EQ(::lstat(sub.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  // Start creates the subfolder on its own, open to the owner only.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  ASSERT_EQ(List(sub).size(), 1u);
  EXPECT_TRUE(IsPartName(List(sub)[0]));
  ASSERT_TRUE(receiver.Write(1, "ok"));
  auto done = receiver.End(1);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->path, sub + "/bild.png");
  EXPECT_TRUE(done->clip);
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"Zwischenablage"});

  // With a pasteboard folder of its own, the ordinary folder is not asked.
  TempDir clip;
  receiver.ClipDir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(clip.path()); };
  dirCalls = 0;
  ASSERT_TRUE(receiver.Start(2, "bild.png", 0, true));
  auto own = receiver.End(2);
  ASSERT_TRUE(own);
  // The file lies directly in the given folder; the Zwischenablage subfolder is used only below
  // the ordinary one.
  EXPECT_EQ(own->path, clip / "bild.png");
  EXPECT_EQ(dirCalls, 0);
  // ...and a transfer without the flag does not use it.
  ASSERT_TRUE(receiver.Start(3, "plain", 0, false));
  EXPECT_EQ(receiver.End(3)->path, dir / "plain");
}

TEST_F(ReceiverTest, FailedStartEntersNothing) {
  receiver.Dir = []() -> Result<fs::Folder> { return Fail("Ordner weg"); };
  // The callback's error comes through unchanged, and the id is not entered, as the Write below
  // shows.
  EXPECT_EQ(Text(receiver.Start(1, "a", 1, false)), "Ordner weg");
  EXPECT_EQ(Text(receiver.Write(1, "x")), "unbekannte Übertragung");

  receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir / "missing"); };
  auto missing = receiver.Start(1, "a", 1, false);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().text().find("No such file or directory"), std::string::npos);

  // The pasteboard subfolder cannot be made below a plain file.
  WriteFile(dir / "plain", "");
  receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir / "plain"); };
  EXPECT_FALSE(receiver.Start(1, "a", 1, true));

  // This runner fails without calling the work, so no part file can come into being and its error
  // becomes the result of Start.
  receiver.Exec = [](const Receiver::Work&) -> Status { return Fail("Runner aus"); };
  receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir.path()); };
  EXPECT_EQ(Text(receiver.Start(1, "a", 1, false)), "Runner aus");
  EXPECT_EQ(Text(receiver.End(1)), "unbekannte Übertragung");
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"plain"});
}

// An owner that has the folder at hand gives it to StartIn: the folder functions are not asked,
// the work still runs through Exec, and the rules of Start hold as they are.
TEST_F(ReceiverTest, StartInUsesTheGivenFolder) {
  TempDir given;
  auto folder = fs::Folder::Open(given.path());
  ASSERT_TRUE(folder);
  // A callback that fails would turn any use of it into a failed start.
  receiver.ClipDir = [&]() -> Result<fs::Folder> { return Fail("nicht gefragt"); };
  ASSERT_TRUE(receiver.StartIn(1, "../x/CON.txt", 3, *folder));
  EXPECT_EQ(dirCalls, 0);
  // The one call is the creation of the part file; the commit adds another later.
  EXPECT_EQ(execCalls, 1);
  EXPECT_TRUE(List(dir.path()).empty());
  ASSERT_EQ(List(given.path()).size(), 1u);
  EXPECT_TRUE(IsPartName(List(given.path())[0]));
  EXPECT_EQ(receiver.Write(1, "abc"), 3);
  auto done = receiver.End(1);
  ASSERT_TRUE(done) << done.error().text();
  EXPECT_EQ(done->path, given / "_CON.txt");
  EXPECT_FALSE(done->clip);
  EXPECT_EQ(ReadFile(done->path), "abc");

  EXPECT_EQ(Text(receiver.StartIn(2, "a", kTwoGiB + 1, *folder)), "Datei zu groß (Limit 2048 MB)");
  EXPECT_EQ(Text(receiver.StartIn(2, "a", -1, *folder)), "Datei zu groß (Limit 2048 MB)");
  // Ids 2 to 5 fill all four slots; id 1 is finished and no longer counts.
  for (uint32_t id = 2; id <= 5; ++id) ASSERT_TRUE(receiver.StartIn(id, "f", 1, *folder)) << id;
  // With all slots taken, a running id is still reported as running, so that check comes before
  // the count.
  EXPECT_EQ(Text(receiver.StartIn(2, "f", 1, *folder)), "Übertragung läuft bereits");
  EXPECT_EQ(Text(receiver.StartIn(6, "f", 1, *folder)), "zu viele gleichzeitige Übertragungen");
  receiver.CancelAll();
  EXPECT_EQ(List(given.path()), std::vector<std::string>{"_CON.txt"});

  // A folder that is gone fails with the system's error and enters nothing.
  TempDir doomed;
  auto gone = fs::Folder::Open(doomed.path());
  ASSERT_TRUE(gone);
  // The open folder handle outlives the directory's name, so the failure shows up only when the
  // part file is to be created in it.
  ASSERT_EQ(::rmdir(doomed.path().c_str()), 0);
  auto refused = receiver.StartIn(7, "f", 1, *gone);
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().text().starts_with("open " + doomed.path() + "/.tarvelinde-")) << refused.error().text();
  EXPECT_EQ(Text(receiver.End(7)), "unbekannte Übertragung");
  EXPECT_EQ(dirCalls, 0);
}

TEST_F(ReceiverTest, FailedCommitDeletesThePartFile) {
  ASSERT_TRUE(receiver.Start(1, "a", 1, false));
  ASSERT_TRUE(receiver.Write(1, "x"));
  // Swapped in after Start and Write, so only the commit can fail.
  receiver.Exec = [](const Receiver::Work&) -> Status { return Fail("Runner aus"); };
  EXPECT_EQ(Text(receiver.End(1)), "Runner aus");
  EXPECT_TRUE(List(dir.path()).empty());

  // The part file vanished behind the receiver's back: the rename's error comes through.
  receiver.Exec = nullptr;
  // Start succeeds with no Exec set, so the work then runs directly.
  ASSERT_TRUE(receiver.Start(2, "a", 0, false));
  ASSERT_EQ(List(dir.path()).size(), 1u);
  ASSERT_EQ(::unlink((dir / List(dir.path())[0]).c_str()), 0);
  auto gone = receiver.End(2);
  ASSERT_FALSE(gone);
  EXPECT_TRUE(gone.error().text().starts_with("rename ")) << gone.error().text();
  EXPECT_TRUE(List(dir.path()).empty());
}

TEST_F(ReceiverTest, NoFreeNameEndsWithAnErrorAndNoPartFile) {
  // Every candidate the search may try is taken.
  WriteFile(dir / "n.txt", "");
  // The plain name is the first candidate and the numbered ones begin at 2, so the loop ends at
  // the attempt limit itself and exactly that many names are taken.
  for (int n = 2; n <= kUniquePathAttempts; ++n) WriteFile(dir / ("n (" + std::to_string(n) + ").txt"), "");
  ASSERT_TRUE(receiver.Start(1, "n.txt", 1, false));
  ASSERT_TRUE(receiver.Write(1, "x"));
  EXPECT_EQ(Text(receiver.End(1)), "Kein freier Dateiname für n.txt");
  for (const auto& name : List(dir.path())) ASSERT_FALSE(IsPartName(name)) << name;
  // The count is unchanged: no file was added, and the part file is gone.
  EXPECT_EQ(List(dir.path()).size(), size_t{kUniquePathAttempts});
}

TEST_F(ReceiverTest, WriteFailureCancels) {
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Writing past the file-size limit raises SIGXFSZ, which by default ends the process. When it is
  // ignored, write returns an error instead.
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_TRUE(receiver.Start(1, "big", 1 << 20, false));
  rlimit small = saved;
  // Only the soft limit is lowered, so the old value can be put back afterwards. The 10000 bytes
  // cannot fit into 4096.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  auto written = receiver.Write(1, std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, oldHandler);

  // The result is checked after the limit and the handler are restored, because a failing ASSERT
  // returns at once and would leave both in force for later tests.
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().text().starts_with("write " + dir.path() + "/.tarvelinde-")) << written.error().text();
  EXPECT_TRUE(List(dir.path()).empty());
  EXPECT_EQ(Text(receiver.Write(1, "x")), "unbekannte Übertragung");
}

// The data is on the disk before the name: a power loss soon after the commit cannot leave an
// empty file under the final name.
TEST_F(ReceiverTest, PartFileIsSyncedBeforeItIsRenamed) {
  if (auto why = testing::WhySyncIsInvisible(dir.path()); !why.empty()) GTEST_SKIP() << why;
  ASSERT_TRUE(receiver.Start(1, "daten.bin", 1 << 18, false));
  ASSERT_TRUE(receiver.Write(1, std::string(1 << 18, 'd')));
  ASSERT_EQ(List(dir.path()).size(), 1u);
  const std::string part = dir / List(dir.path())[0];
  // Without unsynced pages at this point, a count of zero later would prove nothing.
  ASSERT_GT(testing::UnsyncedPages(part).value_or(0), 0u) << "written, not yet synced";
  std::optional<uint64_t> atRename;
  // Set after Start, so it runs for the commit alone. It samples the pages before calling the
  // work, hence before the rename, which means that End must have synced by then.
  receiver.Exec = [&](const Receiver::Work& work) {
    atRename = testing::UnsyncedPages(part);
    return work();
  };
  ASSERT_TRUE(receiver.End(1));
  // An empty optional differs from 0, so a hook that never ran or a count that could not be read
  // fails here as well.
  EXPECT_EQ(atRename, std::optional<uint64_t>(0));
  EXPECT_EQ(ReadFile(dir / "daten.bin"), std::string(1 << 18, 'd'));
}

TEST_F(ReceiverTest, CancelDropsPartFiles) {
  // Cancelling an unknown id, or everything when nothing runs, has no effect.
  receiver.Cancel(99);
  receiver.CancelAll();
  for (uint32_t id = 1; id <= 3; ++id) ASSERT_TRUE(receiver.Start(id, "f", 5, false));
  ASSERT_TRUE(receiver.Write(2, "ab"));
  receiver.Cancel(2);
  EXPECT_EQ(List(dir.path()).size(), 2u);
  EXPECT_EQ(Text(receiver.Write(2, "c")), "unbekannte Übertragung");
  receiver.CancelAll();
  EXPECT_TRUE(List(dir.path()).empty());
  // Three starts account for the three calls, so cancelling does not go through Exec.
  EXPECT_EQ(execCalls, 3);
  EXPECT_TRUE(receiver.Start(2, "f", 5, false));
}

TEST(Receiver, DestructionLeavesNoPartFileAndNoDescriptor) {
  TempDir dir;
  // The open descriptors are counted before the receiver exists, as the baseline for the leak
  // check after its scope ends.
  const size_t fdsBefore = List("/dev/fd").size();
  {
    Receiver receiver;
    receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir.path()); };
    // Even ids go to the clipboard subfolder, so both kinds of folder are open when the receiver
    // is destroyed.
    for (uint32_t id = 1; id <= 4; ++id) ASSERT_TRUE(receiver.Start(id, "f", 5, id % 2 == 0));
    ASSERT_EQ(List("/dev/fd").size(), fdsBefore + 8);  // a part file and its folder each
  }
  EXPECT_EQ(List("/dev/fd").size(), fdsBefore);
  // The part files are removed on destruction, but the subfolder made for them stays.
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"Zwischenablage"});
  EXPECT_TRUE(List(dir / "Zwischenablage").empty());
}

// Receivers on several threads committing the same name into one folder: every file lands under
// a name of its own, with its own content.
TEST(Receiver, ConcurrentCommitsNeverShareAName) {
  TempDir dir;
  constexpr int kThreads = 8, kFiles = 25;
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread appends only to its own list and no lock is
  // needed.
  std::vector<std::vector<std::string>> paths(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Each thread has a receiver of its own, so id 1 can be used in all of them and the folder
      // is the only thing they compete for.
      Receiver receiver;
      receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir.path()); };
      for (int i = 0; i < kFiles; ++i) {
        const std::string content = std::to_string(t) + ":" + std::to_string(i);
        // A worker that fails just stops; its short path list then trips the size check after the
        // join.
        if (!receiver.Start(1, "report.pdf", static_cast<int64_t>(content.size()), false)) return;
        if (!receiver.Write(1, content)) return;
        auto done = receiver.End(1);
        if (!done) return;
        paths[t].push_back(done->path);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  std::set<std::string> distinct;
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(paths[t].size(), size_t{kFiles});
    for (int i = 0; i < kFiles; ++i) {
      // The content names thread and file, such as 3:17, so a file replaced by another thread
      // would show up here.
      EXPECT_EQ(ReadFile(paths[t][i]), std::to_string(t) + ":" + std::to_string(i));
      distinct.insert(paths[t][i]);
    }
  }
  // 8 threads with 25 files each must give 200 different paths, and the folder must hold just as
  // many entries, with no part file left over.
  EXPECT_EQ(distinct.size(), size_t{kThreads * kFiles});
  EXPECT_EQ(List(dir.path()).size(), size_t{kThreads * kFiles});
}

}  // namespace
}  // namespace tv::files
