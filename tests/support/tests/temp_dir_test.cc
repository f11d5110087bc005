#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"

namespace tv::test {
namespace {

TEST(TempDir, IsAFreshPrivateFolderInTheTemporaryFolder) {
  TempDir outer;
  ScopedEnv tmp("TMPDIR", outer.path() + "/");
  TempDir a("probe");
  TempDir b("probe");
  EXPECT_NE(a.path(), b.path());
  EXPECT_EQ(a.path().rfind(outer.path() + "/probe-", 0), 0u) << a.path();
  EXPECT_EQ(Mode(a.path()), S_IFDIR | 0700);
  EXPECT_EQ(List(a.path()), std::vector<std::string>{});
  EXPECT_EQ(a / "x/y", a.path() + "/x/y");
}

TEST(TempDir, ThatCannotBeMadeThrowsWithTheReason) {
  TempDir outer;
  ScopedEnv tmp("TMPDIR", outer / "missing");
  try {
    TempDir dir;
    ADD_FAILURE() << "made " << dir.path();
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "mkdtemp " + (outer / "missing/tv-test-XXXXXX") + ": No such file or directory");
  }
}

// A tree with every kind of entry a test leaves behind, links to an outside folder and file among
// them; nothing outside may go.
TEST(TempDir, RemovesEverythingInsideAndNothingALinkLeadsTo) {
  TempDir outside;
  WriteFile(outside / "precious", "keep");
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir / "a/b").c_str(), 0700), 0);
    WriteFile(dir / "a/b/file", "x");
    WriteFile(dir / ".hidden", "");
    ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "a/folder-link").c_str()), 0);
    ASSERT_EQ(::symlink((outside / "precious").c_str(), (dir / "file-link").c_str()), 0);
    ASSERT_EQ(::symlink("/nowhere", (dir / "dangling").c_str()), 0);
  }
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(List(outside.path()), std::vector<std::string>{"precious"});
  EXPECT_EQ(ReadFile(outside / "precious"), "keep");
  EXPECT_EQ(Mode(outside.path()), S_IFDIR | 0700);
}

constexpr uid_t kNobody = 65534;

// A step of a child process, which has no test to fail: it ends the child instead.
void Must(bool done) {
  if (!done) std::abort();
}

// Permissions do not hold for root: a test run as root does the part that needs them as "nobody",
// in a folder handed to it. Only for a child process that ends after the part.
void BecomeNobodyIfRoot() {
  if (::getuid() == 0) Must(::setgid(kNobody) == 0 && ::setuid(kNobody) == 0);
}

// A folder in which BecomeNobodyIfRoot's user may make its own.
class SharedFolder {
 public:
  SharedFolder() {
    if (::getuid() == 0 && ::chown(dir_.path().c_str(), kNobody, kNobody) != 0) throw std::runtime_error("chown");
  }
  const std::string& path() const { return dir_.path(); }

 private:
  TempDir dir_;
};

TEST(TempDir, RemovesFoldersItsOwnerMayNotEnterOrChange) {
  SharedFolder outer;
  EXPECT_EXIT(
      {
        BecomeNobodyIfRoot();
        ScopedEnv tmp("TMPDIR", outer.path());
        std::string path;
        {
          TempDir dir;
          path = dir.path();
          Must(::mkdir((dir / "locked").c_str(), 0700) == 0);
          WriteFile(dir / "locked/inside", "x");
          Must(::chmod((dir / "locked").c_str(), 0) == 0);
          Must(::mkdir((dir / "a").c_str(), 0700) == 0);
          Must(::mkdir((dir / "a/read-only").c_str(), 0700) == 0);
          WriteFile(dir / "a/read-only/inside", "x");
          Must(::chmod((dir / "a/read-only").c_str(), 0500) == 0);
          Must(::chmod((dir / "a").c_str(), 0100) == 0);
          // The permissions really keep the owner out: this is what the removal meets.
          Must(::access((dir / "locked").c_str(), R_OK) != 0);
          Must(::unlink((dir / "a/read-only/inside").c_str()) != 0);
        }
        std::exit(Exists(path) ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TempDir, AFolderTheTestRemovedItselfIsFine) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_EQ(::rmdir(path.c_str()), 0);
  }
  EXPECT_FALSE(Exists(path));
}

TEST(TempDir, KeptStaysInPlace) {
  std::string path;
  {
    TempDir dir;
    path = dir.path();
    WriteFile(dir / "result", "look at me");
    dir.Keep();
  }
  EXPECT_EQ(ReadFile(path + "/result"), "look at me");
  ASSERT_THAT(RemoveTree(path), IsOk());
  EXPECT_FALSE(Exists(path));
}

TEST(RemoveTree, RemovesALinkNotItsTargetAndAcceptsNothing) {
  TempDir dir;
  ASSERT_EQ(::mkdir((dir / "target").c_str(), 0700), 0);
  WriteFile(dir / "target/file", "x");
  ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
  ASSERT_THAT(RemoveTree(dir / "link"), IsOk());
  EXPECT_EQ(List(dir.path()), std::vector<std::string>{"target"});
  EXPECT_EQ(ReadFile(dir / "target/file"), "x");
  EXPECT_THAT(RemoveTree(dir / "missing"), IsOk());
  EXPECT_THAT(RemoveTree(dir / "target/file/below"),
              ErrorText("lstat " + (dir / "target/file/below") + ": Not a directory"));
}

// A folder whose parent the test made unwritable cannot go; the program stops rather than leave it.
TEST(TempDirDeathTest, ThatCannotBeRemovedStopsTheProgramWithTheReason) {
  SharedFolder outer;
  auto leaveUnremovable = [&] {
    BecomeNobodyIfRoot();
    ScopedEnv tmp("TMPDIR", outer.path());
    TempDir inner;
    Must(::chmod(outer.path().c_str(), 0500) == 0);
  };
  EXPECT_DEATH(leaveUnremovable(),
               "temporary folder .*/tv-test-.* not removed: rmdir .*/tv-test-.*: Permission denied");
  ASSERT_EQ(::chmod(outer.path().c_str(), 0700), 0);
}

}  // namespace
}  // namespace tv::test
