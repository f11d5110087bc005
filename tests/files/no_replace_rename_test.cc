/*
 * Checks that a rename onto a taken name fails without touching either file, and that the error
 * carries the system's number and both full paths. The folder-based and the path-based call must
 * word it alike.
 */
#include "files/no_replace_rename.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tv::files {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

TEST(RenameNoReplaceAt, NamesBothPathsAndKeepsTheErrorNumber) {
  TempDir dir;
  auto folder = fs::Folder::Open(dir.path());
  ASSERT_TRUE(folder) << folder.error().text();
  WriteFile(dir / "from", "neu");
  WriteFile(dir / "taken", "alt");
  // The names are relative to the open folder, yet the error below spells out full paths.
  auto moved = RenameNoReplaceAt(*folder, "from", "taken");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().errnum(), EEXIST);
  EXPECT_EQ(moved.error().text(), "rename " + (dir / "from") + " " + (dir / "taken") + ": " + std::strerror(EEXIST));
  EXPECT_EQ(ReadFile(dir / "taken"), "alt");

  auto missing = RenameNoReplace(dir / "absent", dir / "free");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().errnum(), ENOENT);
  EXPECT_EQ(missing.error().text(), "rename " + (dir / "absent") + " " + (dir / "free") + ": " + std::strerror(ENOENT));

  // The refused attempt left the source in place, so it can still move to a free name.
  ASSERT_TRUE(RenameNoReplaceAt(*folder, "from", "free"));
  EXPECT_EQ(ReadFile(dir / "free"), "neu");
}

}  // namespace
}  // namespace tv::files
