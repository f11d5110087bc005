/*
 * Each test works in its own temporary folder and checks the file helpers against real files,
 * folders and links. Failures are compared by their full message, which fixes the operation, the
 * path and the system's reason together.
 */
#include "support/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace tv::test {
namespace {

// The text of what f throws, or "" when it throws nothing.
template <class F>
std::string thrown(F f) {
  // Only std::runtime_error is turned into text; another exception type would leave f and fail the
  // test.
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(Files, ReadFileGivesTheWholeFileAndThrowsWhenThereIsNone) {
  TempDir dir;
  // Larger than one read, and not all alike, so that a lost or repeated block shows.
  std::string big(3 * (1 << 20) + 17, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  WriteFile(dir / "big", big);
  // The 3145745 bytes take at least four non-empty reads of up to 1 MiB. Comparing inside
  // EXPECT_TRUE keeps a mismatch from printing both strings.
  EXPECT_TRUE(ReadFile(dir / "big") == big);
  WriteFile(dir / "empty", "");
  EXPECT_EQ(ReadFile(dir / "empty"), "");
  EXPECT_EQ(thrown([&] { (void)ReadFile(dir / "missing"); }),
            "open " + (dir / "missing") + ": No such file or directory");
}

TEST(Files, ReadFileIfExistsTellsAMissingFileFromAnUnreadableOne) {
  TempDir dir;
  EXPECT_EQ(ReadFileIfExists(dir / "missing"), std::nullopt);
  WriteFile(dir / "there", "da");
  EXPECT_EQ(ReadFileIfExists(dir / "there"), "da");
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  // "there" is a regular file, so the open fails with ENOTDIR rather than ENOENT and must throw
  // instead of giving nullopt.
  EXPECT_EQ(thrown([&] { (void)ReadFileIfExists(dir / "there/below"); }),
            "open " + (dir / "there/below") + ": Not a directory");
}

TEST(Files, WriteFileReplacesTheContentAndThrowsWhereItCannotWrite) {
  TempDir dir;
  WriteFile(dir / "f", "a longer first content");
  // The second text is shorter on purpose: without truncation the file would read "kurznger first
  // content".
  WriteFile(dir / "f", "kurz");
  EXPECT_EQ(ReadFile(dir / "f"), "kurz");
  EXPECT_EQ(Mode(dir / "f"), S_IFREG | 0600);
  EXPECT_EQ(thrown([&] { WriteFile(dir / "missing/f", "x"); }),
            "open " + (dir / "missing/f") + ": No such file or directory");
}

TEST(Files, ListGivesSortedNamesAndNothingForAMissingFolder) {
  TempDir dir;
  for (const char* name : {"b", ".versteckt", "a", "C"}) WriteFile(dir / name, "");
  ASSERT_EQ(::mkdir((dir / "ordner").c_str(), 0700), 0);
  // The order is by byte value: '.' before capitals, capitals before small letters.
  EXPECT_EQ(List(dir.path()), (std::vector<std::string>{".versteckt", "C", "a", "b", "ordner"}));
  EXPECT_EQ(List(dir / "missing"), std::vector<std::string>{});
  EXPECT_EQ(thrown([&] { (void)List(dir / "a"); }), "opendir " + (dir / "a") + ": Not a directory");
}

TEST(Files, ListTreeMarksFoldersAndNeverFollowsALink) {
  TempDir dir;
  TempDir outside;
  WriteFile(outside / "fremd", "");
  ASSERT_EQ(::mkdir((dir / "a").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "a/b").c_str(), 0700), 0);
  WriteFile(dir / "a/b/c.txt", "");
  WriteFile(dir / "top", "");
  // If the walk followed this link, "a/link/" and "a/link/fremd" would appear in the list below.
  ASSERT_EQ(::symlink(outside.path().c_str(), (dir / "a/link").c_str()), 0);
  EXPECT_EQ(ListTree(dir.path()), (std::vector<std::string>{"a/", "a/b/", "a/b/c.txt", "a/link", "top"}));
  EXPECT_EQ(ListTree(dir / "missing"), std::vector<std::string>{});
}

TEST(Files, ExistsAndModeLookAtALinkItself) {
  TempDir dir;
  // The target doesn't exist, so a check that followed the link would report nothing here.
  ASSERT_EQ(::symlink("/nowhere", (dir / "dangling").c_str()), 0);
  EXPECT_TRUE(Exists(dir / "dangling"));
  EXPECT_TRUE(S_ISLNK(Mode(dir / "dangling")));
  EXPECT_FALSE(Exists(dir / "missing"));
  EXPECT_EQ(Mode(dir / "missing"), 0u);
}

}  // namespace
}  // namespace tv::test
