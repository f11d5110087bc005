#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <regex>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using testing_support::Exists;
using testing_support::List;
using testing_support::Mode;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr time_t kHour = 3600;

// Sets a path's modification time to now plus the given seconds, without following a link.
void Age(const std::string& path, time_t offsetSeconds) {
  struct timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec += offsetSeconds;
  times[1] = times[0];
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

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
    EXPECT_TRUE(std::regex_match(path::Base(d), std::regex("session-[1-9][0-9]*|session-0"))) << d;
    EXPECT_EQ(path::Join({root, path::Base(d)}), d);
    EXPECT_EQ(Mode(d), S_IFDIR | 0700u);
  }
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
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "mkdir " + (tmp / "root") + ": Not a directory");
}

// One cache root with every kind of neighbour a stale-folder sweep must tell apart.
TEST(HostStart, CleansOnlyStaleUnusedSessionFolders) {
  TempDir tmp;
  const std::string root = tmp / "root";
  const std::string outside = tmp / "outside";
  ASSERT_TRUE(fs::MakeDirAll(root, 0700));
  ASSERT_TRUE(fs::MakeDirAll(outside, 0700));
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
  folder("session-1");
  folder("session-12/5");
  WriteFile(root + "/session-12/5/clipped", "x");
  folder("Session-2");
  folder("other");
  WriteFile(root + "/session-file", "plain");
  folder("session-withlink/4");
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/session-withlink/4/link").c_str()), 0);
  ASSERT_EQ(::symlink(outside.c_str(), (root + "/session-link").c_str()), 0);

  // Times last: filling a folder touches it.
  for (auto name : {"session-old", "session-deep", "session-self", "session-1", "session-12", "Session-2", "other",
                    "session-file", "session-withlink", "session-link"}) {
    Age(root + "/" + name, -24 * kHour);
  }
  Age(outside, -48 * kHour);
  Age(root + "/session-young", -(24 * kHour - 60));
  Age(root + "/session-future", kHour);

  HostOnRoot h(root);
  h.clipboard->files = {root + "/session-deep/3/sub/clipped", root + "/session-12/5/clipped",
                        root + "/./session-self/", "relative/path"};
  ASSERT_TRUE(h.host.Start());
  std::vector<std::string> left = List(root);
  std::erase(left, path::Base(h.host.SessionDir()));
  EXPECT_EQ(left, (std::vector<std::string>{"Session-2", "other", "session-12", "session-deep", "session-file",
                                            "session-future", "session-link", "session-self", "session-young"}));
  EXPECT_EQ(ReadFile(root + "/session-file"), "plain");
  EXPECT_EQ(List(outside), std::vector<std::string>{"precious"});
  EXPECT_TRUE(S_ISLNK(Mode(root + "/session-link")));
  h.host.Close();
}

TEST(HostStart, UnreadableClipboardStopsStartBeforeAnythingIsRemoved) {
  TempDir tmp;
  const std::string root = tmp / "root";
  ASSERT_TRUE(fs::MakeDirAll(root + "/session-old", 0700));
  Age(root + "/session-old", -48 * kHour);
  HostOnRoot h(root);
  h.clipboard->filesError = "Pasteboard nicht erreichbar";
  auto started = h.host.Start();
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error().text(), "Lokale Zwischenablage prüfen: Pasteboard nicht erreichbar");
  ASSERT_NE(started.error().cause(), nullptr);
  EXPECT_EQ(started.error().cause()->text(), "Pasteboard nicht erreichbar");
  EXPECT_EQ(List(root), std::vector<std::string>{"session-old"});
  EXPECT_EQ(h.host.SessionDir(), "");
  h.host.Close();
  EXPECT_EQ(List(root), std::vector<std::string>{"session-old"});
}

}  // namespace
}  // namespace tv::connector
