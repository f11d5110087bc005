/*
 * Checks how a part file is committed under a free name while another process keeps taking the
 * name just chosen. The tests pass in a rename that stages those races, so each lost one forces a
 * new choice.
 */
#include "files/free_name_commit.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace tv::files {
namespace {

using test::List;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// The no-replace rename, after another process has taken the chosen name the first `races` times.
RenameAt TakenFirst(const TempDir& dir, int races) {
  // The counter lives inside the returned function, while dir is held by reference and must
  // outlive it.
  return [&dir, races, calls = 0](const fs::Folder& folder, const std::string& from, const std::string& to) mutable {
    if (calls++ < races) WriteFile(dir / to, "fremd");
    return RenameNoReplaceAt(folder, from, to);
  };
}

TEST(CommitUnderFreeName, ChoosesAgainWhileAnotherProcessTakesTheChosenName) {
  struct row {
    int races;
    std::string taken;
  };
  // After n lost races the names up to "a (n).txt" are taken, so one race ends at "a (2).txt".
  for (const row& r :
       {row{0, "a.txt"}, row{1, "a (2).txt"}, row{kCommitRaces, "a (" + std::to_string(kCommitRaces + 1) + ").txt"}}) {
    TempDir dir;
    WriteFile(dir / ".part", "eigen");
    auto folder = fs::Folder::Open(dir.path());
    ASSERT_TRUE(folder);
    auto taken = CommitUnderFreeName(*folder, ".part", "a.txt", TakenFirst(dir, r.races));
    ASSERT_TRUE(taken) << r.races << ": " << taken.error().text();
    EXPECT_EQ(*taken, r.taken);
    EXPECT_EQ(ReadFile(dir / r.taken), "eigen");
    EXPECT_EQ(List(dir.path()).size(), static_cast<size_t>(r.races) + 1) << "the other process's files stay";
  }
}

TEST(CommitUnderFreeName, GivesUpAfterTheBoundedNumberOfRacesAndKeepsThePartFile) {
  TempDir dir;
  WriteFile(dir / ".part", "eigen");
  auto folder = fs::Folder::Open(dir.path());
  ASSERT_TRUE(folder);
  // One race more than the last row above survives, so the final attempt fails too.
  auto taken = CommitUnderFreeName(*folder, ".part", "a.txt", TakenFirst(dir, kCommitRaces + 1));
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().errnum(), EEXIST);
  EXPECT_EQ(ReadFile(dir / ".part"), "eigen");
}

}  // namespace
}  // namespace tv::files
