// Committing on a volume that has neither the no-replace rename nor hard links: the plain rename
// after a look at the target, under the process-wide lock. Names that differ only in letter case
// are the same name there and are numbered, never replaced.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "files/exfat_volume.h"
#include "files/no_replace_rename.h"
#include "files/receiver.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace tv::files {
namespace {

using test::List;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using testing::ExfatVolume;

TEST(ExfatVolume, CommitsWithoutTheTwoRenamesAndNeverReplaces) {
  TempDir tmp;
  const std::string mountPoint = tmp / "volume";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  std::string whyNot;
  auto volume = ExfatVolume::Mount(tmp / "exfat.img", mountPoint, whyNot);
  if (!volume) GTEST_SKIP() << whyNot;
  const std::string& dir = volume->path();

  // The volume really lacks both.
  WriteFile(dir + "/probe-a", "a");
  ASSERT_NE(::link((dir + "/probe-a").c_str(), (dir + "/probe-b").c_str()), 0);
  ASSERT_EQ(::unlink((dir + "/probe-a").c_str()), 0);

  Receiver receiver;
  receiver.Dir = [&]() -> Result<fs::Folder> { return fs::Folder::Open(dir); };
  auto send = [&](uint32_t id, const std::string& name, const std::string& content) -> std::string {
    if (auto started = receiver.Start(id, name, static_cast<int64_t>(content.size()), false); !started) {
      return "start: " + started.error().text();
    }
    if (auto written = receiver.Write(id, content); !written) return "write: " + written.error().text();
    auto done = receiver.End(id);
    if (!done) return "end: " + done.error().text();
    return done->path;
  };
  EXPECT_EQ(send(1, "report.pdf", "eins"), dir + "/report.pdf");
  EXPECT_EQ(send(2, "report.pdf", "zwei"), dir + "/report (2).pdf");
  EXPECT_EQ(send(3, "REPORT.PDF", "drei"), dir + "/REPORT (3).PDF");
  EXPECT_EQ(ReadFile(dir + "/report.pdf"), "eins");
  EXPECT_EQ(ReadFile(dir + "/report (2).pdf"), "zwei");
  EXPECT_EQ(ReadFile(dir + "/report (3).pdf"), "drei");
  EXPECT_EQ(List(dir), (std::vector<std::string>{"REPORT (3).PDF", "report (2).pdf", "report.pdf"}));

  // The bare move refuses a taken name, in any letter case, and keeps the file it would move.
  WriteFile(dir + "/from", "neu");
  auto moved = RenameNoReplace(dir + "/from", dir + "/Report.pdf");
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().errnum(), EEXIST);
  EXPECT_EQ(ReadFile(dir + "/report.pdf"), "eins");
  EXPECT_EQ(ReadFile(dir + "/from"), "neu");
  ASSERT_TRUE(RenameNoReplace(dir + "/from", dir + "/frei"));
  EXPECT_EQ(ReadFile(dir + "/frei"), "neu");
}

}  // namespace
}  // namespace tv::files
