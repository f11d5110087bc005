/*
 * Exercises the life of a host's session folders under a cache root: how they are made, when Close
 * removes or keeps them, and which leftovers a later start sweeps away. Tests lay out a root in a
 * temporary directory, backdate its folders with Age, start a host through HostOnRoot and compare
 * what is left in the root. The in-memory clipboard decides which stale folders count as in use.
 * Ageing has to come after a folder is filled and before the Start that is meant to judge it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#if defined(__linux__)
#include <sys/mount.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <regex>

#include "connector/host_fixture.h"
#include "support/status_matchers.h"

namespace tv::connector {
namespace {

using test::ErrorText;
using test::Exists;
using test::IsOk;
using test::List;
using test::MemoryClipboard;
using test::Mode;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// In seconds. The sweep's limit shows in the ages used below: a folder 24 hours old goes, one 60
// seconds short of that stays.
constexpr time_t kHour = 3600;

// Sets a path's modification time to now plus the given seconds, without following a link.
void Age(const std::string& path, time_t offsetSeconds) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += offsetSeconds;
  // utimensat takes the access time first and the modification time second; both get the same
  // value.
  times[1] = times[0];
  // If links were followed, ageing session-link would backdate its target and leave the link
  // itself young. A failed ASSERT returns from Age only, so the calling test carries on.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Bundles a host with the clipboard it reads, so that a test can change the clipboard's files or
// error after Start. Construction only fills in the settings; each test calls Start itself.
struct HostOnRoot {
  explicit HostOnRoot(std::string root) {
    clipboard = std::make_shared<MemoryClipboard>();
    host.Clipboard = clipboard;
    host.Drag = [](const std::vector<std::string>&) { return Ok(); };
    host.CacheRoot = std::move(root);
  }
  std::shared_ptr<MemoryClipboard> clipboard;
  Host host;
};

TEST(HostStart, MakesOwnerOnlyFoldersAndADistinctSessionPerHost) {
  TempDir tmp;
  const std::string root = tmp / "Library/Caches/Tarvelinde/ViewerClipboard";
  HostOnRoot a(root), b(root);
  ASSERT_TRUE(a.host.Start());
  ASSERT_TRUE(b.host.Start());
  EXPECT_EQ(Mode(tmp / "Library") & 07777, 0700u);
  EXPECT_EQ(Mode(root) & 07777, 0700u);
  const std::string dirA = a.host.SessionDir(), dirB = b.host.SessionDir();
  EXPECT_NE(dirA, dirB);
  for (const auto& d : {dirA, dirB}) {
    // regex_match must cover the whole name, and the number has no leading zeros: session-0 and
    // session-10 pass, session-07 does not.
    EXPECT_TRUE(std::regex_match(path::Base(d), std::regex("session-[1-9][0-9]*|session-0"))) << d;
    EXPECT_EQ(path::Join({root, path::Base(d)}), d);
    EXPECT_EQ(Mode(d), S_IFDIR | 0700u);
  }
  // Neither host has put a file on its clipboard, so each Close removes that host's own folder and
  // nothing else. The root itself stays, empty.
  a.host.Close();
  EXPECT_FALSE(Exists(dirA));
  EXPECT_TRUE(Exists(dirB));
  b.host.Close();
  EXPECT_EQ(List(root), std::vector<std::string>{});
}

TEST(HostStart, UsesAnExistingRootUnchanged) {
  TempDir tmp;
  const std::string root = tmp / "root";
  ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
  // mkdir's mode is cut down by the umask (0755 under 077 becomes 0700), so chmod sets the exact
  // bits the test compares later.
  ASSERT_EQ(::chmod(root.c_str(), 0755), 0);
  WriteFile(root + "/other", "keep");
  HostOnRoot h(root);
  ASSERT_TRUE(h.host.Start());
  EXPECT_EQ(Mode(root) & 07777, 0755u);
  h.host.Close();
  EXPECT_EQ(List(root), std::vector<std::string>{"other"});
}

TEST(HostStart, RootThatIsAFileFails) {
  TempDir tmp;
  WriteFile(tmp / "root", "");
  HostOnRoot h(tmp / "root");
  auto started = h.host.Start();
  EXPECT_THAT(started, ErrorText("mkdir " + (tmp / "root") + ": Not a directory"));
}

// One cache root with every kind of neighbour a stale-folder sweep must tell apart.
TEST(HostStart, CleansOnlyStaleUnusedSessionFolders) {
  TempDir tmp;
  const std::string root = tmp / "root";
  const std::string outside = tmp / "outside";
  ASSERT_TRUE(fs::MakeDirAll(root, 0700));
  ASSERT_TRUE(fs::MakeDirAll(outside, 0700));
  // Two links in the root lead to this file. It disappears if the sweep ever deletes through a
  // link.
  WriteFile(outside + "/precious", "x");
  auto folder = [&](const std::string& name) {
    EXPECT_TRUE(fs::MakeDirAll(root + "/" + name, 0700));
    return root + "/" + name;
  };
  folder("session-old");
  WriteFile(root + "/session-old/f", "x");
  folder("session-young");
  folder("session-future");
  folder("session-deep/3/sub");
  WriteFile(root + "/session-deep/3/sub/clipped", "x");
  folder("session-self");
  // session-1 is a textual prefix of session-12, which holds a clipboard file. Comparing paths
  // without the separator would wrongly keep session-1.
  folder("session-1");
  folder("session-12/5");
  WriteFile(root + "/session-12/5/clipped", "x");
  // Differs from a session folder's name only in its capital S, and must therefore be left alone.
  folder("Session-2");
  folder("other");
  WriteFile(root + "/session-file", "plain");
  // This folder is stale and goes, but the link inside it must be removed as a link, without
  // entering its target.
  folder("session-withlink/4");
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/session-withlink/4/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/session-link").c_str()), 0);

  // Times last: filling a folder touches it.
  for (auto name : {"session-old", "session-deep", "session-self", "session-1", "session-12", "Session-2", "other",
                    "session-file", "session-withlink", "session-link"}) {
    Age(root + "/" + name, -24 * kHour);
  }
  // The link's target is old as well, so a sweep that looked through session-link would find a
  // stale folder there.
  Age(outside, -48 * kHour);
  // The 60 seconds leave room for the test's own running time before Start measures the age.
  Age(root + "/session-young", -(24 * kHour - 60));
  Age(root + "/session-future", kHour);

  // The clipboard paths are deliberately uneven: "/./" and a trailing slash still name
  // session-self, while a relative path matches no folder.
  HostOnRoot h(root);
  // The root itself on the clipboard holds every folder in it, but is inside none of them.
  h.clipboard->files = {root + "/session-deep/3/sub/clipped", root + "/session-12/5/clipped", root + "/./session-self/",
                        "relative/path", root};
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(h.host.Start());
  // What is no folder (a file, a link) is passed over without a word, not reported as a folder
  // that could not be cleaned.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  std::vector<std::string> left = List(root);
  std::erase(left, path::Base(h.host.SessionDir()));
  // Of the twelve entries made above, three are gone: session-old, session-1 and session-withlink.
  EXPECT_EQ(left, (std::vector<std::string>{"Session-2", "other", "session-12", "session-deep", "session-file",
                                            "session-future", "session-link", "session-self", "session-young"}));
  EXPECT_EQ(ReadFile(root + "/session-file"), "plain");
  EXPECT_EQ(List(outside), std::vector<std::string>{"precious"});
  EXPECT_TRUE(S_ISLNK(Mode(root + "/session-link")));
  h.host.Close();
}

TEST(HostStart, UnreadableClipboardKeepsEveryStaleFolderAndTheStartGoesOn) {
  TempDir tmp;
  const std::string root = tmp / "root";
  ASSERT_TRUE(fs::MakeDirAll(root + "/session-old", 0700));
  Age(root + "/session-old", -48 * kHour);
  HostOnRoot h(root);
  // The folder is two days old, so only the failing clipboard read can be what keeps it: without
  // the file list, nobody knows whether it is in use.
  h.clipboard->filesError = "Die Zwischenablage antwortet nicht";
  ::testing::internal::CaptureStderr();
  auto started = h.host.Start();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "a later read may still do the clean-up";
  ASSERT_TRUE(started);
  std::vector<std::string> left = List(root);
  std::erase(left, path::Base(h.host.SessionDir()));
  EXPECT_EQ(left, std::vector<std::string>{"session-old"});
  ::testing::internal::CaptureStderr();
  h.host.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Lokale Zwischenablage prüfen: Die Zwischenablage antwortet nicht\n")
      << "no read could, so the session ends with the reason";
  EXPECT_EQ(List(root), std::vector<std::string>{"session-old"});
}

// What start-up had to leave is done by the first "clipboard-read" that can read the clipboard,
// once, with the files that read found.
TEST(HostStart, StaleFoldersLeftAtStartGoWithTheFirstClipboardReadThatCanRead) {
  TempDir tmp;
  const std::string root = tmp / "root";
  for (const char* name : {"session-old", "session-clipped"}) {
    ASSERT_TRUE(fs::MakeDirAll(root + "/" + name + "/1", 0700));
  }
  WriteFile(root + "/session-clipped/1/bild.png", "png");
  // Done after the subfolders are made, because adding an entry renews the parent folder's
  // modification time.
  for (const char* name : {"session-old", "session-clipped"}) Age(root + "/" + name, -48 * kHour);
  HostOnRoot h(root);
  h.clipboard->filesError = "Die Zwischenablage antwortet nicht";
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(h.host.Start());
  EXPECT_EQ(h.host.Handle(testing_support::Cmd("clipboard-read")).Error, "Die Zwischenablage antwortet nicht");
  ::testing::internal::GetCapturedStderr();
  const std::string session = path::Base(h.host.SessionDir());
  auto stale = [&] {
    std::vector<std::string> left = List(root);
    std::erase(left, session);
    return left;
  };
  EXPECT_EQ(stale(), (std::vector<std::string>{"session-clipped", "session-old"}));

  h.clipboard->filesError.reset();
  h.clipboard->files = {root + "/session-clipped/1/bild.png"};
  Response read = h.host.Handle(testing_support::Cmd("clipboard-read"));
  EXPECT_EQ(read.Error, "");
  ASSERT_EQ(read.Files.size(), 1u);
  EXPECT_EQ(stale(), std::vector<std::string>{"session-clipped"});

  // With nothing on the clipboard, a second sweep would take session-clipped too; that it stays
  // shows that no second sweep ran.
  h.clipboard->files = {};
  EXPECT_EQ(h.host.Handle(testing_support::Cmd("clipboard-read")).Error, "");
  EXPECT_EQ(stale(), std::vector<std::string>{"session-clipped"}) << "only once, with the read that could";
  ::testing::internal::CaptureStderr();
  h.host.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the clean-up ran after all";
}

// Two viewers on one cache root: a session folder is stale only when no running host holds it,
// whatever its age.
TEST(HostStart, LiveSessionFolderOfAnotherHostStaysWhateverItsAge) {
  TempDir tmp;
  const std::string root = tmp / "root";
  HostOnRoot first(root);
  ASSERT_TRUE(first.host.Start());
  const std::string firstDir = first.host.SessionDir();
  Request begin = testing_support::Cmd("begin", 1);
  begin.Name = "bild.png";
  // A size of zero lets finish follow begin without any data block.
  begin.Size = 0;
  ASSERT_EQ(first.host.Handle(begin).Error, "");
  ASSERT_EQ(first.host.Handle(testing_support::Cmd("finish", 1)).Error, "");
  Request clip = testing_support::Cmd("clipboard-write");
  clip.IDs = {1};
  ASSERT_EQ(first.host.Handle(clip).Error, "");
  Age(firstDir, -25 * kHour);

  // The second viewer's clipboard no longer holds the file (the user copied something else).
  HostOnRoot second(root);
  // This host has a clipboard of its own, which is empty, so nothing but the first host's hold on
  // the folder can save it.
  ASSERT_TRUE(second.host.Start());
  EXPECT_TRUE(Exists(firstDir + "/1/bild.png"));
  EXPECT_EQ(first.host.Handle(clip).Error, "");
  EXPECT_EQ(first.clipboard->files, std::vector<std::string>{firstDir + "/1/bild.png"});

  // Once the first host is gone its retained folder is an ordinary stale one.
  first.host.Close();
  Age(firstDir, -25 * kHour);
  HostOnRoot third(root);
  ASSERT_TRUE(third.host.Start());
  EXPECT_FALSE(Exists(firstDir));
  second.host.Close();
  third.host.Close();
}

TEST(HostStart, FolderOfAKilledViewerIsStaleAgain) {
  TempDir tmp;
  const std::string root = tmp / "root";
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ends without Close, as a killed process does; only the kernel lets go of the lock.
    HostOnRoot dying(root);
    // _exit runs no destructors, so neither the host nor the child's copy of tmp cleans up. Code 2
    // lets the parent tell a failed start from success.
    if (!dying.host.Start()) ::_exit(2);
    const std::string dir = dying.host.SessionDir();
    (void)!::write(pipeFds[1], dir.data(), dir.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  char buffer[4096];
  // The parent has closed its own write end, so this returns 0 instead of blocking if the child
  // dies without writing.
  const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
  ::close(pipeFds[0]);
  int status = 0;
  // The child must have ended before the next host starts, or its lock could still be held.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_GT(n, 0);
  const std::string deadDir(buffer, static_cast<size_t>(n));
  ASSERT_TRUE(Exists(deadDir));
  Age(deadDir, -24 * kHour);
  HostOnRoot next(root);
  ASSERT_TRUE(next.host.Start());
  EXPECT_FALSE(Exists(deadDir));
  next.host.Close();
}

// A stale folder that cannot be removed (left by a run under another user, or holding a
// read-only folder) is named on standard error and passed over; the start goes on.
TEST(HostStart, UnremovableStaleFolderIsNamedAndPassedOver) {
  TempDir tmp;
  const std::string root = tmp / "root";
  ASSERT_TRUE(fs::MakeDirAll(root + "/session-stuck/sub", 0700));
  // Sorts after session-stuck, so a sweep in name order reaches it only after the failure.
  ASSERT_TRUE(fs::MakeDirAll(root + "/session-zold", 0700));
  WriteFile(root + "/session-zold/f", "x");
  const std::string sub = root + "/session-stuck/sub";
  bool mounted = false;
  if (::geteuid() == 0) {
    // Permissions do not stop root; a mount point cannot be removed by anyone.
#if defined(__linux__)
    if (::mount("tv-test", sub.c_str(), "tmpfs", 0, "size=64k") != 0) {
      GTEST_SKIP() << "running as root without the right to mount a tmpfs: no folder can be made unremovable";
    }
    mounted = true;
#else
    GTEST_SKIP() << "running as root: no folder can be made unremovable here";
#endif
  } else {
    // An empty read-only folder could still be removed through its writable parent; the file
    // inside is what makes mode 0500 block the removal.
    WriteFile(sub + "/f", "x");
    ASSERT_EQ(::chmod(sub.c_str(), 0500), 0);
  }
  for (auto name : {"session-stuck", "session-zold"}) Age(root + "/" + name, -48 * kHour);

  HostOnRoot h(root);
  ::testing::internal::CaptureStderr();
  auto started = h.host.Start();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_THAT(started, IsOk());
  // Only the start is compared, since the path that fails is sub itself when mounted, but sub/f
  // when permissions block it.
  EXPECT_TRUE(err.starts_with("Connector-Cache bereinigen: unlinkat " + root + "/session-stuck/sub")) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_TRUE(Exists(root + "/session-stuck"));
  EXPECT_FALSE(Exists(root + "/session-zold")) << "the folders after it are still cleaned";
  h.host.Close();

  // Undoes the obstacle so that the temporary directory can be deleted.
  if (mounted) {
#if defined(__linux__)
    EXPECT_EQ(::umount2(sub.c_str(), MNT_DETACH), 0);
#endif
  } else {
    EXPECT_EQ(::chmod(sub.c_str(), 0700), 0);
  }
}

}  // namespace
}  // namespace tv::connector
