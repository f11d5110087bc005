// Disk errors in the middle of a block, provoked with a file-size limit.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::ReadFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

// Files of this process cannot grow past the limit while it lives; writes then fail with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = saved_;
    limit.rlim_cur = bytes;
    EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, savedHandler_);
  }

 private:
  struct rlimit saved_;
  void (*savedHandler_)(int);
};

int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(HostTest, FailedTransferWriteLeavesNothingBehind) {
  const std::string content = Pattern(200000);
  ASSERT_EQ(Begin(1, "gross.bin", 200000), "");
  ASSERT_EQ(Begin(2, "daneben.bin", 0), "");
  std::string error;
  {
    FileSizeLimit limit(100000);
    ASSERT_EQ(Chunk(1, 0, std::string_view(content).substr(0, 65536)), "");
    error = Chunk(1, 65536, std::string_view(content).substr(65536, 65536));
  }
  EXPECT_TRUE(error.starts_with("write ") && error.ends_with(": File too large")) << error;
  EXPECT_FALSE(Exists(dir + "/1"));
  EXPECT_EQ(List(dir), std::vector<std::string>{"2"});
  EXPECT_EQ(HostPeer::Bytes(host), 0);
  EXPECT_EQ(Chunk(1, 65536, "x"), "Ungültiger Connector-Dateiblock");
  EXPECT_EQ(Finish(1), "unbekannte Übertragung");
  // The other transfer is untouched, and the same id can start over.
  ASSERT_EQ(Finish(2), "");
  ASSERT_EQ(Send(1, "gross.bin", content), "");
  EXPECT_EQ(ReadFile(Path(1, "gross.bin")), content);
}

TEST_F(HostTest, FailedRecordingWriteIsUndoneAndCanBeRetried) {
  const std::string content = Pattern(65536 * 3);
  Request begin = Cmd("record-begin", 1);
  begin.Name = "Sitzung.webm";
  const std::string path = Do(begin).Text;
  ASSERT_FALSE(path.empty());
  auto chunk = [&](int64_t offset) {
    Request r = Cmd("record-chunk", 1);
    r.Offset = offset;
    r.Data = base64::Encode(std::string_view(content).substr(static_cast<size_t>(offset), 65536));
    return ErrorOf(r);
  };
  ASSERT_EQ(chunk(0), "");
  {
    FileSizeLimit limit(100000);
    EXPECT_EQ(chunk(65536), "write " + path + ": File too large");
    // The part of the block that fitted is gone again.
    EXPECT_EQ(FileSize(path), 65536);
    EXPECT_EQ(HostPeer::RecordingSize(host, 1), 65536);
    EXPECT_EQ(chunk(65536), "write " + path + ": File too large");
    EXPECT_EQ(FileSize(path), 65536);
  }
  EXPECT_EQ(chunk(131072), "Ungültiger Aufzeichnungsblock");
  ASSERT_EQ(chunk(65536), "");
  ASSERT_EQ(chunk(131072), "");
  ASSERT_EQ(ErrorOf(Cmd("record-end", 1)), "");
  EXPECT_EQ(ReadFile(path), content);
}

}  // namespace
}  // namespace tv::connector
