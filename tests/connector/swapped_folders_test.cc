// Another process of the same user puts a link in place of a folder the host made, between two
// commands. The host keeps working through the folders it holds open: nothing is written, committed
// or removed where the link leads, and the command that meets the swap fails.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::ReadFile;
using test::TempDir;
using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;

class SwappedFolderTest : public HostTest {
 protected:
  // Moves folder aside (into the trash, as far as the host is concerned) and puts a link to
  // outside in its place.
  void SwapForLink(const std::string& folder) {
    ASSERT_EQ(::rename(folder.c_str(), (tmp / ("aside-" + std::to_string(++swaps))).c_str()), 0) << folder;
    ASSERT_EQ(::symlink(outside.path().c_str(), folder.c_str()), 0) << folder;
  }
  void ExpectOutsideUntouched() {
    EXPECT_EQ(List(outside.path()), std::vector<std::string>{"Dokument.txt"});
    EXPECT_EQ(ReadFile(outside / "Dokument.txt"), "wichtig");
  }
  void SetUp() override {
    HostTest::SetUp();
    WriteFile(outside / "Dokument.txt", "wichtig");
  }

  TempDir outside;
  int swaps = 0;
};

TEST_F(SwappedFolderTest, TransferFolderSwappedBetweenCommands) {
  // After "begin" the transfer folder gives way to a link. The blocks still reach the transfer's
  // own part file, never the link; "finish" then fails instead of committing, abandons the
  // transfer, and names the folder it could not remove.
  struct Case {
    const char* when;
    bool sendBytesFirst;
  };
  for (const auto& c : {Case{"swapped before the blocks", false}, Case{"swapped after the blocks", true}}) {
    SCOPED_TRACE(c.when);
    ASSERT_EQ(Begin(1, "Dokument.txt", 3), "");
    if (c.sendBytesFirst) {
      ASSERT_EQ(Chunk(1, 0, "abc"), "");
    }
    SwapForLink(dir + "/1");
    if (!c.sendBytesFirst) {
      ASSERT_EQ(Chunk(1, 0, "abc"), "");
    }
    ExpectOutsideUntouched();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Finish(1), std::string(kCacheFolderSwapped));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Connector-Cacheordner entfernen: Connector-Cacheordner wurde verschoben oder ersetzt\n");
    ExpectOutsideUntouched();
    EXPECT_EQ(HostPeer::Bytes(host), 0);
    EXPECT_EQ(Finish(1), "unbekannte Übertragung");
    EXPECT_EQ(IdsCmdError("clipboard-write", {1}), "Datei noch nicht vollständig übertragen");
    ASSERT_EQ(::unlink((dir + "/1").c_str()), 0);
  }
  // The folders moved aside lost their part files; nothing was committed in them.
  EXPECT_TRUE(List(tmp / "aside-1").empty());
  EXPECT_TRUE(List(tmp / "aside-2").empty());
  host.Close();
  ExpectOutsideUntouched();
}

TEST_F(SwappedFolderTest, SessionFolderSwappedReceivesNothing) {
  ASSERT_EQ(Send(1, "alt.txt", "alt"), "");
  SwapForLink(dir);
  EXPECT_EQ(Begin(2, "neu.txt", 3), std::string(kCacheFolderSwapped));
  EXPECT_EQ(IdsCmdError("clipboard-write", {1}), std::string(kCacheFolderSwapped));
  EXPECT_TRUE(clipboard->sets.empty()) << "a path through the link never reaches the clipboard";
  ::testing::internal::CaptureStderr();
  host.Close();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Connector-Cache entfernen: Connector-Cacheordner wurde verschoben oder ersetzt\n");
  ExpectOutsideUntouched();
  // The real session folder, moved aside, was not emptied from afar either.
  EXPECT_EQ(ReadFile(tmp / "aside-1/1/alt.txt"), "alt");
}

TEST_F(SwappedFolderTest, ClipboardWriteCleanUpNeverRemovesThroughALink) {
  ASSERT_EQ(Send(1, "Dokument.txt", "empfangen"), "");
  ASSERT_EQ(Send(2, "zwei.txt", "2"), "");
  // The held file's folder now leads to a folder with a user's document of the same name.
  SwapForLink(dir + "/1");
  const std::string error = IdsCmdError("clipboard-write", {2});
  EXPECT_EQ(error, "Zwischenablage gesetzt, alte Cachedatei konnte nicht entfernt werden: " +
                       std::string(kCacheFolderSwapped));
  ExpectOutsideUntouched();
  EXPECT_EQ(ReadFile(tmp / "aside-1/Dokument.txt"), "empfangen");
  // Handing it out again fails as well: its path would lead through the link.
  EXPECT_EQ(IdsCmdError("clipboard-write", {1}), std::string(kCacheFolderSwapped));
}

TEST_F(SwappedFolderTest, CacheRootMovedAwayIsLeftAlone) {
  ASSERT_EQ(Begin(1, "a.txt", 1), "");
  ASSERT_EQ(::rename((tmp / "cache").c_str(), (tmp / "cache-moved").c_str()), 0);
  ASSERT_EQ(Chunk(1, 0, "a"), "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Finish(1), std::string(kCacheFolderSwapped));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(Begin(2, "b.txt", 1), std::string(kCacheFolderSwapped));
  ::testing::internal::CaptureStderr();
  host.Close();
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(List(tmp / "cache-moved"), std::vector<std::string>{path::Base(dir)});
}

TEST_F(SwappedFolderTest, RecordingFolderReplacedByALinkIsRefused) {
  ASSERT_TRUE(fs::MakeDirAll(host.RecordRoot, 0700));
  ASSERT_EQ(::rmdir(host.RecordRoot.c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), host.RecordRoot.c_str()), 0);
  Request begin = Cmd("record-begin", 1);
  begin.Name = "Sitzung.webm";
  EXPECT_EQ(ErrorOf(begin), std::string(kRecordFolderSwapped));
  ExpectOutsideUntouched();
}

}  // namespace
}  // namespace tv::connector
