// A host is started once and closed once. Requests that were still queued when the viewer began
// to end reach a closed host; they, and any call out of order, fail and touch nothing on disk.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "connector/host_fixture.h"
#include "support/status_matchers.h"

namespace tv::connector {
namespace {

using test::ErrorText;
using test::Exists;
using test::List;
using test::MemoryClipboard;
using test::TempDir;
using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;

// One request of every command, with fields that would make each of them succeed on a live host.
std::vector<Request> EveryCommand(const std::string& data) {
  std::vector<Request> all;
  for (const char* cmd : {"hello", "clipboard-read", "read", "clipboard-write", "drag", "begin", "chunk", "finish",
                          "cancel", "record-begin", "record-chunk", "record-end", "unbekannt"}) {
    Request r = Cmd(cmd, 7);
    r.Name = "Sitzung.webm";
    r.Size = 4;
    r.Length = 4;
    r.Data = data;
    r.IDs = {7};
    all.push_back(r);
  }
  return all;
}

TEST_F(HostTest, AfterCloseEveryCommandFailsAndTouchesNothing) {
  ASSERT_EQ(Send(7, "fertig.txt", "done"), "");
  ASSERT_EQ(IdsCmdError("clipboard-write", {7}), "");  // retained: the folder outlives the host
  host.Close();
  const auto cacheBefore = List(dir);
  for (const auto& request : EveryCommand(base64::Encode("data"))) {
    Response response = Do(request);
    EXPECT_EQ(response.Error, "Connector ist bereits beendet") << request.Cmd;
    EXPECT_EQ(response.RID, request.RID);
    EXPECT_TRUE(response.Text.empty() && response.Files.empty() && response.Data.empty()) << request.Cmd;
  }
  EXPECT_EQ(List(dir), cacheBefore);
  EXPECT_EQ(List(dir + "/7"), std::vector<std::string>{"fertig.txt"});
  EXPECT_FALSE(Exists(host.RecordRoot)) << "no recording after close";
  EXPECT_EQ(host.Start().error().text(), "Connector ist bereits beendet");
  host.Close();  // a second Close does nothing
  EXPECT_EQ(List(dir), cacheBefore);
}

TEST_F(HostTest, SecondStartFailsAndKeepsTheFirstSession) {
  auto again = host.Start();
  EXPECT_THAT(again, ErrorText("Connector wurde bereits gestartet"));
  EXPECT_EQ(host.SessionDir(), dir);
  EXPECT_EQ(List(tmp / "cache"), std::vector<std::string>{path::Base(dir)});
  EXPECT_EQ(Send(1, "a.txt", "a"), "");
  host.Close();
  EXPECT_EQ(List(tmp / "cache"), std::vector<std::string>{});
}

TEST(HostLifecycle, NothingRunsBeforeASuccessfulStart) {
  TempDir tmp;
  const std::string workdir = tmp / "work";
  ASSERT_TRUE(fs::MakeDir(workdir, 0700));
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(workdir.c_str()), 0);

  // The start fails where the cache root cannot be made: a plain file is in its place.
  ASSERT_TRUE(fs::MakeDir(tmp / "cache", 0700));
  WriteFile(tmp / "cache/root", "im Weg");
  Host host;
  host.Clipboard = std::make_shared<MemoryClipboard>();
  host.Drag = [](const std::vector<std::string>&) { return Ok(); };
  host.CacheRoot = tmp / "cache/root";
  host.RecordRoot = tmp / "Movies";
  // Never started, then with a failed start: no command runs, no second start is tried.
  for (int round = 0; round < 2; ++round) {
    if (round == 1) {
      ASSERT_FALSE(host.Start());
    }
    for (const auto& request : EveryCommand(base64::Encode("data"))) {
      EXPECT_EQ(host.Handle(request).Error, "Connector ist nicht gestartet") << request.Cmd;
    }
  }
  ASSERT_EQ(::unlink((tmp / "cache/root").c_str()), 0);
  EXPECT_EQ(host.Start().error().text(), "Connector wurde bereits gestartet");
  host.Close();

  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(List(workdir), std::vector<std::string>{}) << "nothing made in the working directory";
  EXPECT_EQ(List(tmp / "cache"), std::vector<std::string>{});
  EXPECT_FALSE(Exists(tmp / "Movies"));
}

}  // namespace
}  // namespace tv::connector
