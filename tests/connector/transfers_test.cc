/*
 * Sends begin, chunk, finish and cancel requests to a connector host and checks three things after
 * them: the reply text, the bytes charged to the cache budget and what lies on disk. An empty
 * reply means success. A transfer works in a folder named after its id, under a temporary name
 * until finish gives the file its own. Its announced size is charged at begin and stays charged
 * while the file is held; abandoning the transfer gives it back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <limits>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::Mode;
using test::ReadFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

// One reply covers a bad id, a bad size, too many files and too many bytes.
constexpr const char* kLimit = "Connector-Cachelimit erreicht (64 Dateien / 2 GB)";
// The limit is inclusive: a total of exactly this many bytes is still accepted.
constexpr int64_t k2GiB = int64_t{1} << 31;
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// A stand-in that took the committed file's name before it was pinned (a folder, a pipe, a link)
// is never pinned: its inode number, passed on to a later file, must not make that file the one
// received.
TEST(PinCommitted, PinsARegularFileOnly) {
  test::TempDir tmp;
  test::WriteFile(tmp / "datei", "x");
  ASSERT_EQ(::mkdir((tmp / "ordner").c_str(), 0700), 0);
  ASSERT_EQ(::mkfifo((tmp / "rohr").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((tmp / "datei").c_str(), (tmp / "verweis").c_str()), 0);
  auto folder = fs::Folder::Open(tmp.path());
  ASSERT_TRUE(folder);
  struct stat st;
  ASSERT_EQ(::stat((tmp / "datei").c_str(), &st), 0);
  const CommittedFile file = PinCommitted(*folder, "datei");
  EXPECT_EQ(file.dev, st.st_dev);
  EXPECT_EQ(file.ino, st.st_ino);
  // "verweis" points at the regular file itself, so a pin that followed links would return that
  // file's numbers instead of zeros. "fehlt" is never created and gives the same empty pin.
  for (const char* standIn : {"ordner", "rohr", "verweis", "fehlt"}) {
    const CommittedFile other = PinCommitted(*folder, standIn);
    EXPECT_EQ(other.name, standIn);
    EXPECT_EQ(std::make_pair(other.dev, other.ino), std::make_pair(dev_t{0}, ino_t{0})) << standIn;
  }
}

TEST_F(HostTest, TransferLandsUnderItsNameInItsOwnFolder) {
  // 131172 bytes, sent as three blocks at offsets 0, 65536 and 131072, the last one 100 bytes
  // long.
  const std::string content = Pattern(65536 * 2 + 100);
  ASSERT_EQ(Begin(3, "bericht.pdf", static_cast<int64_t>(content.size())), "");
  EXPECT_EQ(Mode(dir + "/3") & 07777, 0700u);
  ASSERT_EQ(List(dir + "/3").size(), 1u);
  EXPECT_TRUE(List(dir + "/3")[0].starts_with(".tarvelinde-")) << List(dir + "/3")[0];
  Request chunk = Cmd("chunk", 3);
  // Comparing whole responses shows that the reply carries the request's RID and leaves its other
  // fields at their defaults.
  chunk.RID = 9;
  chunk.Data = base64::Encode(std::string_view(content).substr(0, 65536));
  Response response = Do(chunk);
  Response expected;
  expected.RID = 9;
  EXPECT_EQ(response, expected);
  ASSERT_EQ(Chunk(3, 65536, std::string_view(content).substr(65536, 65536)), "");
  ASSERT_EQ(Chunk(3, 131072, std::string_view(content).substr(131072)), "");
  ASSERT_EQ(Finish(3), "");
  EXPECT_EQ(List(dir), std::vector<std::string>{"3"});
  EXPECT_EQ(List(dir + "/3"), std::vector<std::string>{"bericht.pdf"});
  EXPECT_EQ(ReadFile(Path(3, "bericht.pdf")), content);
}

TEST_F(HostTest, BeginRefusesBadIdsSizesAndBudgetOverflow) {
  EXPECT_EQ(Begin(0, "a", 1), kLimit);
  EXPECT_EQ(Begin(1, "a", -1), kLimit);
  EXPECT_EQ(Begin(1, "a", std::numeric_limits<int64_t>::min()), kLimit);
  EXPECT_EQ(Begin(1, "a", k2GiB + 1), kLimit);
  EXPECT_EQ(List(dir), std::vector<std::string>{});

  ASSERT_EQ(Begin(1, "a", 10), "");
  // A sum that would wrap past the largest number must not look small.
  for (int64_t size : {kMax, kMax - 5, kMax - 9, kMax - 10, k2GiB - 9}) {
    EXPECT_EQ(Begin(2, "b", size), kLimit) << size;
  }
  // 10 + (2^31 - 10) fills the budget exactly. Success also shows that the refusals above left no
  // folder "2", since an existing one makes begin fail.
  EXPECT_EQ(Begin(2, "b", k2GiB - 10), "");
  EXPECT_EQ(HostPeer::Bytes(host), k2GiB);
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2"}));
}

TEST_F(HostTest, FullBudgetRefusesUntilCancelled) {
  // The announced size counts from begin on, before a single byte has arrived.
  ASSERT_EQ(Begin(1, "big", k2GiB), "");
  EXPECT_EQ(Begin(2, "small", 1), kLimit);
  // Zero bytes fit even into a full budget.
  EXPECT_EQ(Begin(2, "empty", 0), "");
  ASSERT_EQ(Cancel(1), "");
  EXPECT_FALSE(Exists(dir + "/1"));
  EXPECT_EQ(Begin(3, "small", 1), "");
  EXPECT_EQ(HostPeer::Bytes(host), 1);
}

TEST_F(HostTest, SixtyFourFilesAtMost) {
  // Only four transfers may run at once, so 60 files are finished first and four left running: 60
  // + 4 = 64.
  for (uint32_t id = 1; id <= 60; ++id) ASSERT_EQ(Send(id, "f", ""), "") << id;
  for (uint32_t id = 61; id <= 64; ++id) ASSERT_EQ(Begin(id, "f", 0), "") << id;
  // Four transfers are running here too, yet the reply names the cache limit: it is checked before
  // the limit on running transfers.
  EXPECT_EQ(Begin(65, "f", 0), kLimit);
  ASSERT_EQ(Cancel(64), "");
  EXPECT_EQ(Begin(65, "f", 0), "");
  EXPECT_EQ(Begin(66, "f", 0), kLimit);
  EXPECT_FALSE(Exists(dir + "/66"));
}

TEST_F(HostTest, FifthRunningTransferIsRefusedByTheReceiverAndLeavesNoFolder) {
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_EQ(Begin(id, "f", 5), "");
  EXPECT_EQ(Begin(5, "f", 5), "zu viele gleichzeitige Übertragungen");
  EXPECT_FALSE(Exists(dir + "/5"));
  // 4 * 5 bytes; the 5 charged for the refused fifth transfer are returned.
  EXPECT_EQ(HostPeer::Bytes(host), 20);
  ASSERT_EQ(Chunk(2, 0, "12345"), "");
  ASSERT_EQ(Finish(2), "");
  // Finishing frees a running slot, although the finished file still counts towards the budget.
  EXPECT_EQ(Begin(5, "f", 5), "");
}

TEST_F(HostTest, BeginOfAHeldOrRunningIdIsRefused) {
  ASSERT_EQ(Send(1, "held.txt", "abc"), "");
  EXPECT_EQ(Begin(1, "again", 1), "Datei bereits übertragen");
  ASSERT_EQ(Begin(2, "running", 1), "");
  EXPECT_EQ(Begin(2, "again", 1), "Dateiübertragung läuft bereits");
  // 3 bytes held and 1 announced; the refused begins add nothing.
  EXPECT_EQ(HostPeer::Bytes(host), 4);
  // "cancel" leaves a held file alone.
  EXPECT_EQ(Cancel(1), "");
  EXPECT_EQ(ReadFile(Path(1, "held.txt")), "abc");
  EXPECT_EQ(Begin(1, "again", 1), "Datei bereits übertragen");
  EXPECT_EQ(HostPeer::Bytes(host), 4);
}

TEST_F(HostTest, BeginFailsWhenTheTransferFolderExists) {
  ASSERT_TRUE(fs::MakeDir(dir + "/7", 0700));
  test::WriteFile(dir + "/7/x", "keep");
  // A folder that is already there is never adopted: its content stays and the charge is taken
  // back.
  EXPECT_EQ(Begin(7, "f", 1), "mkdir " + dir + "/7: File exists");
  EXPECT_EQ(ReadFile(dir + "/7/x"), "keep");
  EXPECT_EQ(HostPeer::Bytes(host), 0);
}

TEST_F(HostTest, BadBlocksLeaveTheTransferAsItWas) {
  const std::string content = Pattern(70000);
  ASSERT_EQ(Begin(1, "f", 70000), "");
  ASSERT_EQ(Chunk(1, 0, std::string_view(content).substr(0, 100)), "");
  struct Case {
    const char* what;
    uint32_t id;
    int64_t offset;
    std::string data;
    std::string error;
  };
  // All rows meet the same transfer, which expects offset 100 next. 65536 bytes encode to 4 *
  // 21846 = 87384 characters including two of padding, so a longer text is refused unread, while
  // 87384 without padding decode to 65538 bytes, two too many.
  const Case cases[] = {
      {"same offset again", 1, 0, base64::Encode("x"), "Ungültiger Connector-Dateiblock"},
      {"gap", 1, 101, base64::Encode("x"), "Ungültiger Connector-Dateiblock"},
      {"negative offset", 1, -1, base64::Encode("x"), "Ungültiger Connector-Dateiblock"},
      {"unknown id", 2, 0, base64::Encode("x"), "Ungültiger Connector-Dateiblock"},
      // Not base64 at all, yet refused for its length: it is never decoded.
      {"87,385 characters", 1, 100, std::string(87385, '!'), "Ungültiger Connector-Dateiblock"},
      {"87,384 characters without padding", 1, 100, std::string(87384, 'A'), "Connector-Dateiblock größer als 64 KB"},
      {"malformed", 1, 100, "QUJD!A==", "illegal base64 data at input byte 4"},
      {"padding missing", 1, 100, "QUI", "illegal base64 data at input byte 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ChunkText(c.id, c.offset, c.data), c.error) << c.what;
  }
  EXPECT_EQ(List(dir + "/1").size(), 1u);
  // The largest block fits exactly, and line breaks inside the text are skipped.
  std::string encoded = base64::Encode(std::string_view(content).substr(100, 65536));
  ASSERT_EQ(encoded.size(), 87384u);
  // Accepted at offset 100 only because no row above moved the expected offset.
  ASSERT_EQ(ChunkText(1, 100, encoded), "");
  ASSERT_EQ(ChunkText(1, 65636, "\r\n" + base64::Encode(std::string_view(content).substr(65636)) + "\n"), "");
  ASSERT_EQ(Finish(1), "");
  EXPECT_EQ(ReadFile(Path(1, "f")), content);
}

TEST_F(HostTest, BlockPastTheAnnouncedSizeAbandonsTheTransfer) {
  ASSERT_EQ(Begin(1, "f", 4), "");
  ASSERT_EQ(Chunk(1, 0, "abc"), "");
  // 3 + 2 exceeds the announced 4, which costs the whole transfer and not just this block.
  EXPECT_EQ(Chunk(1, 3, "de"), "mehr Daten als angekündigt");
  EXPECT_FALSE(Exists(dir + "/1"));
  EXPECT_EQ(Chunk(1, 3, "d"), "Ungültiger Connector-Dateiblock");
  EXPECT_EQ(HostPeer::Bytes(host), 0);
  // The full budget can be reserved again, so nothing of the abandoned transfer is still charged.
  EXPECT_TRUE(CanReserve(k2GiB));
  EXPECT_EQ(Send(1, "f", "abcd"), "");
}

TEST_F(HostTest, EarlyFinishAbandonsTheTransfer) {
  ASSERT_EQ(Begin(1, "f", 4), "");
  ASSERT_EQ(Chunk(1, 0, "abc"), "");
  EXPECT_EQ(Finish(1), "Übertragung unvollständig");
  EXPECT_FALSE(Exists(dir + "/1"));
  EXPECT_EQ(HostPeer::Bytes(host), 0);
  // An abandoned id answers just like 99, which was never begun.
  EXPECT_EQ(Finish(1), "unbekannte Übertragung");
  EXPECT_EQ(Finish(99), "unbekannte Übertragung");
  EXPECT_EQ(List(dir), std::vector<std::string>{});
}

TEST_F(HostTest, EmptyFileNeedsNoBlock) {
  ASSERT_EQ(Begin(1, "leer.txt", 0), "");
  ASSERT_EQ(Finish(1), "");
  EXPECT_EQ(List(dir + "/1"), std::vector<std::string>{"leer.txt"});
  EXPECT_EQ(ReadFile(Path(1, "leer.txt")), "");
  // An empty file is held like any other: it costs no bytes but keeps its id taken.
  EXPECT_EQ(Begin(1, "leer.txt", 0), "Datei bereits übertragen");
}

TEST_F(HostTest, CancelFreesTheBudgetAndTheId) {
  ASSERT_EQ(Begin(1, "f", 1000), "");
  ASSERT_EQ(Chunk(1, 0, "abc"), "");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Cancel(1), "");
  // Cancelling an id that is already gone or was never begun succeeds without a message.
  EXPECT_EQ(Cancel(1), "");
  EXPECT_EQ(Cancel(12345), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(Exists(dir + "/1"));
  EXPECT_EQ(HostPeer::Bytes(host), 0);
  EXPECT_EQ(Chunk(1, 3, "d"), "Ungültiger Connector-Dateiblock");
  EXPECT_EQ(Send(1, "f", "xyz"), "");
  EXPECT_EQ(ReadFile(Path(1, "f")), "xyz");
}

TEST_F(HostTest, CancelReportsAFolderItCannotRemove) {
  ASSERT_EQ(Begin(1, "f", 10), "");
  // A foreign file keeps the folder from being removed; the reply stays empty and the failure
  // shows on stderr only.
  test::WriteFile(dir + "/1/stranger", "x");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(Cancel(1), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Connector-Cacheordner entfernen: remove " + dir + "/1: Directory not empty\n");
  // The transfer is abandoned all the same.
  EXPECT_EQ(List(dir + "/1"), std::vector<std::string>{"stranger"});
  EXPECT_EQ(HostPeer::Bytes(host), 0);
}

}  // namespace
}  // namespace tv::connector
