#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::ReadFile;
using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;

int OpenDescriptors() {
  int n = 0;
  for (int fd = 0; fd < 4096; ++fd) n += ::fcntl(fd, F_GETFD) != -1;
  return n;
}

class ShutdownTest : public HostTest {
 protected:
  // A held file, a running transfer with a part file, two offers and an open recording.
  void Busy() {
    ASSERT_EQ(Send(1, "fertig.txt", "done"), "");
    ASSERT_EQ(Begin(2, "halb.txt", 10), "");
    ASSERT_EQ(Chunk(2, 0, "half"), "");
    WriteFile(tmp / "local-a", "aaa");
    WriteFile(tmp / "local-b", "bbb");
    clipboard->files = {tmp / "local-a", tmp / "local-b"};
    ASSERT_EQ(Do(Cmd("clipboard-read")).Files.size(), 2u);
    Request begin = Cmd("record-begin", 1);
    begin.Name = "Sitzung.webm";
    recording = Do(begin).Text;
    ASSERT_EQ(recording, tmp / "Movies/Sitzung.webm");
    Request chunk = Cmd("record-chunk", 1);
    chunk.Data = base64::Encode("frames");
    ASSERT_EQ(ErrorOf(chunk), "");
  }
  std::string recording;
};

TEST_F(ShutdownTest, CloseRemovesTheSessionFolderAndKeepsRecordings) {
  const int before = OpenDescriptors();
  Busy();
  // Part file, two offers, recording, the folders of the two transfers and the held file.
  EXPECT_EQ(OpenDescriptors(), before + 7);
  ::testing::internal::CaptureStderr();
  host.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // ...and the cache root and session folder that the host held from its start.
  EXPECT_EQ(OpenDescriptors(), before - 2);
  EXPECT_FALSE(Exists(dir));
  EXPECT_EQ(ReadFile(recording), "frames");
  EXPECT_EQ(List(tmp / "cache"), std::vector<std::string>{});
}

TEST_F(ShutdownTest, RetainedFolderKeepsFinishedFilesOnly) {
  Busy();
  ASSERT_EQ(IdsCmdError("clipboard-write", {1}), "");
  const int before = OpenDescriptors();
  host.Close();
  EXPECT_EQ(OpenDescriptors(), before - 9);
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(ReadFile(Path(1, "fertig.txt")), "done");
  EXPECT_EQ(List(dir + "/2"), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(recording), "frames");
}

TEST_F(ShutdownTest, RefusedDragRetainsTheFolderToo) {
  Busy();
  dragError = "Drag & Drop nicht möglich";
  EXPECT_EQ(IdsCmdError("drag", {1}), "Drag & Drop nicht möglich");
  host.Close();
  EXPECT_EQ(ReadFile(Path(1, "fertig.txt")), "done");
  EXPECT_EQ(List(dir + "/2"), std::vector<std::string>{});
}

TEST_F(ShutdownTest, FailedRemovalIsReportedOnStandardError) {
  ASSERT_EQ(Send(1, "f", "x"), "");
  // The session folder's parent turns into a file: the removal can only fail.
  const std::string root = tmp / "cache";
  ASSERT_EQ(::rename(root.c_str(), (tmp / "moved").c_str()), 0);
  WriteFile(root, "");
  ::testing::internal::CaptureStderr();
  host.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Connector-Cache entfernen: Connector-Cacheordner wurde verschoben oder ersetzt\n");
  EXPECT_EQ(List(tmp / "moved"), std::vector<std::string>{path::Base(dir)}) << "nothing removed outside the cache";
  // Put the folder back, so that the fixture's own close finds it.
  ASSERT_EQ(::unlink(root.c_str()), 0);
  ASSERT_EQ(::rename((tmp / "moved").c_str(), root.c_str()), 0);
}

}  // namespace
}  // namespace tv::connector
