// A file-size limit (ulimit -f) that a block crosses. The write must fail with its error and be
// handled as any write failure, not end the process with SIGXFSZ; only a child process can show
// this, since the limit and the signal's disposition belong to the whole process.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "connector/host_fixture.h"
#include "platform/signals.h"

namespace tv::connector {
namespace {

using test::List;
using test::MemoryClipboard;
using test::TempDir;
using testing_support::Cmd;

constexpr rlim_t kLimit = 100000;  // more than one block, less than two

// What the child found wrong, one line each; empty when all went as it should.
std::string CrossTheLimit(const std::string& base) {
  std::string wrong;
  auto expect = [&](bool ok, const std::string& what) {
    if (!ok) wrong += what + "\n";
  };
  auto clipboard = std::make_shared<MemoryClipboard>();
  Host host;
  host.Clipboard = clipboard;
  host.Drag = [](const std::vector<std::string>&) { return Ok(); };
  host.CacheRoot = base + "/cache";
  host.RecordRoot = base + "/Movies";
  if (!host.Start()) return "start failed\n";
  const std::string block = base64::Encode(std::string(65536, 'x'));

  Request begin = Cmd("begin", 1);
  begin.Name = "gross.bin";
  begin.Size = 3 * 65536;
  expect(host.Handle(begin).Error.empty(), "begin");
  Request chunk = Cmd("chunk", 1);
  chunk.Data = block;
  expect(host.Handle(chunk).Error.empty(), "first block");
  chunk.Offset = 65536;
  const std::string crossed = host.Handle(chunk).Error;
  expect(crossed.starts_with("write " + host.SessionDir() + "/1/.tarvelinde-") && crossed.ends_with(": File too large"),
         "transfer error: " + crossed);
  // Abandoned: no part file, no transfer folder, and its id unknown.
  expect(List(host.SessionDir()).empty(), "transfer folder left");
  expect(host.Handle(chunk).Error == "Ungültiger Connector-Dateiblock", "transfer still running");

  Request rbegin = Cmd("record-begin", 2);
  rbegin.Name = "Sitzung.webm";
  const std::string recording = host.Handle(rbegin).Text;
  Request rchunk = Cmd("record-chunk", 2);
  rchunk.Data = block;
  expect(host.Handle(rchunk).Error.empty(), "first recording block");
  rchunk.Offset = 65536;
  const std::string recordError = host.Handle(rchunk).Error;
  expect(recordError == "write " + recording + ": File too large", "recording error: " + recordError);
  // Rolled back to the last whole block; the recording stays open for a block that fits.
  struct stat st;
  expect(::stat(recording.c_str(), &st) == 0 && st.st_size == 65536, "recording not rolled back");
  rchunk.Data = base64::Encode("fits");
  expect(host.Handle(rchunk).Error.empty(), "smaller block after the failure");
  expect(host.Handle(Cmd("record-end", 2)).Error.empty(), "record-end");
  host.Close();
  return wrong;
}

struct ChildResult {
  int status = 0;
  std::string report;
};

ChildResult RunLimited(const std::string& base, bool ignoreSignal) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, "pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipeFds[0]);
    rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(SIGXFSZ, SIG_DFL);
    if (ignoreSignal) platform::IgnoreFileSizeLimitSignal();
    rlimit limit{kLimit, kLimit};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    const std::string report = CrossTheLimit(base);
    (void)!::write(pipeFds[1], report.data(), report.size());
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  ChildResult result;
  char buffer[4096];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) result.report.append(buffer, n);
  ::close(pipeFds[0]);
  if (child < 0 || ::waitpid(child, &result.status, 0) != child) result.status = -1;
  return result;
}

TEST(FileSizeLimit, ACrossingBlockFailsAsAWriteErrorOnceTheSignalIsIgnored) {
  TempDir tmp;
  const ChildResult fixed = RunLimited(tmp / "fixed", true);
  ASSERT_TRUE(WIFEXITED(fixed.status) && WEXITSTATUS(fixed.status) == 0) << "status " << fixed.status;
  EXPECT_EQ(fixed.report, "");
}

TEST(FileSizeLimit, WithoutIgnoringTheSignalTheBlockEndsTheProcess) {
  TempDir tmp;
  const ChildResult killed = RunLimited(tmp / "killed", false);
  EXPECT_TRUE(WIFSIGNALED(killed.status) && WTERMSIG(killed.status) == SIGXFSZ) << "status " << killed.status;
}

}  // namespace
}  // namespace tv::connector
