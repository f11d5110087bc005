#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <string>

#include "files/safe_name.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tv::files {
namespace {

using test::TempDir;
using test::WriteFile;

TEST(UniquePath, NumbersFromTwoAndKeepsTheExtension) {
  struct Case {
    std::string name, second, third;
  };
  // Only the last dot splits the name, so "archive.tar.gz" is numbered before ".gz". In ".profile"
  // that dot comes first, which leaves an empty stem and gives " (2).profile".
  const Case cases[] = {
      {"report.pdf", "report (2).pdf", "report (3).pdf"},
      {"archive.tar.gz", "archive.tar (2).gz", "archive.tar (3).gz"},
      {"README", "README (2)", "README (3)"},
      {".profile", " (2).profile", " (3).profile"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    EXPECT_EQ(UniquePath(dir.path(), c.name), dir / c.name);
    WriteFile(dir / c.name, "");
    EXPECT_EQ(UniquePath(dir.path(), c.name), dir / c.second);
    WriteFile(dir / c.second, "");
    EXPECT_EQ(UniquePath(dir.path(), c.name), dir / c.third);
    // Nothing is remembered: a gap is found again.
    ASSERT_EQ(::unlink((dir / c.second).c_str()), 0);
    EXPECT_EQ(UniquePath(dir.path(), c.name), dir / c.second);
  }
}

TEST(UniquePath, JoinsCleanly) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  ASSERT_EQ(::mkdir((dir / "sub").c_str(), 0700), 0);
  WriteFile(dir / "sub" + "/b.txt", "");
  char cwd[PATH_MAX];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The relative and empty folder cases resolve against the working directory, so it has to be the
  // temporary one. It is shared by the whole process and is set back at the end, before TempDir
  // deletes the folder.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  const struct {
    std::string dir, name, expected;
  } cases[] = {
      {dir.path() + "//", "new", dir / "new"},
      {dir.path() + "//", "a.txt", dir / "a (2).txt"},
      {dir.path() + "/./sub/..", "a.txt", dir / "a (2).txt"},
      {".", "a.txt", "a (2).txt"},
      {"", "a.txt", "a (2).txt"},
      {"sub/", "b.txt", "sub/b (2).txt"},
      {"", "sub/b.txt", "sub/b (2).txt"},
      {dir.path(), "sub/../a.txt", dir / "a (2).txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(UniquePath(c.dir, c.name), c.expected) << c.dir << " " << c.name;
  ASSERT_EQ(::chdir(cwd), 0);
}

TEST(UniquePath, LinksAndFoldersOccupyTheirNames) {
  TempDir dir;
  // The target does not exist, so a lookup that followed the link would report "a.txt" as free.
  ASSERT_EQ(::symlink((dir / "nowhere").c_str(), (dir / "a.txt").c_str()), 0);
  ASSERT_EQ(::mkdir((dir / "a (2).txt").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(dir.path().c_str(), (dir / "a (3).txt").c_str()), 0);
  EXPECT_EQ(UniquePath(dir.path(), "a.txt"), dir / "a (4).txt");
}

TEST(UniquePath, FailingLookupsCountAsTakenUntilTheSearchGivesUp) {
  TempDir dir;
  // Every lookup below a plain file fails with ENOTDIR; that is no proof of absence, by path or
  // through a descriptor.
  WriteFile(dir / "file", "");
  EXPECT_EQ(UniquePath(dir / "file", "a.txt"), std::nullopt);
  const int file = ::open((dir / "file").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  EXPECT_EQ(UniqueNameAt(file, "a.txt"), std::nullopt);
  ::close(file);
}

TEST(UniquePath, TriesExactlyTheBoundedNumberOfCandidates) {
  TempDir dir;
  WriteFile(dir / "a.txt", "");
  // The plain name counts as candidate 1 and the loop stops one short of the bound, so exactly the
  // last number is left free. Once that is taken too, the result must be nullopt.
  for (int n = 2; n < kUniquePathAttempts; ++n) WriteFile(dir / ("a (" + std::to_string(n) + ").txt"), "");
  const std::string last = dir / ("a (" + std::to_string(kUniquePathAttempts) + ").txt");
  EXPECT_EQ(UniquePath(dir.path(), "a.txt"), last);
  WriteFile(last, "");
  EXPECT_EQ(UniquePath(dir.path(), "a.txt"), std::nullopt);
}

}  // namespace
}  // namespace tv::files
