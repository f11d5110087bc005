/*
 * Drives the host's recording commands through their whole life: begin picks a file name and
 * creates the file, chunks append base64 blocks at the expected offset, and end closes the
 * recording and returns its path. The fixture's helpers build the requests, and the tests then
 * compare the answer with what lies on the disk. An id ties the three steps together: it has to be
 * begun before chunks count, its chunks must follow on from one another, and ending it frees it.
 * Refusals are checked as closely as successes, since a refused step must leave files and sizes as
 * they were.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "connector/host_fixture.h"
#include "files/page_cache.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::Mode;
using test::ReadFile;
using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

constexpr const char* kBadName = "Ungültiger Aufzeichnungsname";
constexpr const char* kBadBlock = "Ungültiger Aufzeichnungsblock";
constexpr const char* kTooBig = "Aufzeichnung zu groß (maximal 8 GB je Datei)";
// 2^33 = 8,589,934,592 bytes. The error text says GB, but the limit is counted in binary units.
constexpr int64_t k8GiB = int64_t{1} << 33;

// RecordBegin and RecordEnd hand back the whole response because tests look at both Error and
// Text; the chunk helpers reduce it to the error alone.
class RecordingsTest : public HostTest {
 protected:
  Response RecordBegin(uint32_t id, std::string name) {
    Request r = Cmd("record-begin", id);
    r.Name = std::move(name);
    return Do(r);
  }
  // Sends the data as it stands, so a test can pass text that is malformed or too long;
  // RecordChunk encodes real bytes first and then goes through here.
  std::string RecordChunkText(uint32_t id, int64_t offset, std::string data) {
    Request r = Cmd("record-chunk", id);
    r.Offset = offset;
    r.Data = std::move(data);
    return ErrorOf(r);
  }
  std::string RecordChunk(uint32_t id, int64_t offset, std::string_view bytes) {
    return RecordChunkText(id, offset, base64::Encode(bytes));
  }
  Response RecordEnd(uint32_t id) { return Do(Cmd("record-end", id)); }
  std::string Movies(const std::string& name) { return tmp / ("Movies/" + name); }
};

// The missing root is reported before the name is looked at: the empty name and "a/b.mkv" get this
// error, not the one for a bad name.
TEST_F(RecordingsTest, UnavailableWithoutARecordRoot) {
  host.RecordRoot.clear();
  for (const char* name : {"Sitzung.webm", "", "a/b.mkv"}) {
    Response r = RecordBegin(1, name);
    EXPECT_EQ(r.Error, "Aufzeichnung ist in diesem Viewer nicht verfügbar");
    EXPECT_EQ(r.Text, "");
  }
}

TEST_F(RecordingsTest, NamesFollowTheRules) {
  host.RecordRoot = tmp / "deep/er/Movies";
  struct Case {
    const char* name;
    const char* file;  // nullptr: refused
  };
  // The extension is matched without regard to case and written in lower case, while the stem
  // keeps its spelling. The stem of "...webm" is "..", which passes, but "..webm" leaves only "."
  // and ".webm" leaves nothing, so both are refused.
  const Case cases[] = {
      {"Sitzung.WEBM", "Sitzung.webm"},
      {"Film.Mp4", "Film.mp4"},
      {"log.JSONL", "log.jsonl"},
      {"a.b.webm", "a.b.webm"},
      {"...webm", "...webm"},
      {"Ä Ö ü.webm", "Ä Ö ü.webm"},
      {"Sitzung.mkv", nullptr},
      {"Sitzung", nullptr},
      {".webm", nullptr},
      {"..webm", nullptr},
      {"a/b.webm", nullptr},
      {"a\\b.webm", nullptr},
      {"a:b.webm", nullptr},
      {"a*b.webm", nullptr},
      {"a?b.webm", nullptr},
      {"a\"b.webm", nullptr},
      {"a<b.webm", nullptr},
      {"a>b.webm", nullptr},
      {"a|b.webm", nullptr},
      {"x.webm/", nullptr},
      {"x.webm.txt", nullptr},
      {"../../x.webm", nullptr},
      {"/etc/x.webm", nullptr},
      {"", nullptr},
  };
  uint32_t id = 1;
  for (const auto& c : cases) {
    Response r = RecordBegin(id, c.name);
    if (c.file == nullptr) {
      EXPECT_EQ(r.Error, kBadName) << c.name;
      EXPECT_EQ(r.Text, "");
      continue;
    }
    const std::string expected = host.RecordRoot + "/" + c.file;
    EXPECT_EQ(r.Error, "") << c.name;
    EXPECT_EQ(r.Text, expected);
    EXPECT_EQ(Mode(expected), S_IFREG | 0600u);
    // Ending each accepted recording keeps the loop below the limit of four open at once, as six
    // names are accepted.
    EXPECT_EQ(RecordEnd(id).Text, expected);
    ++id;
  }
  // Id 0 is refused even with a good name, and with the same error text as a bad one.
  EXPECT_EQ(RecordBegin(0, "Sitzung.webm").Error, kBadName);
  // Begin creates the missing folders of the root itself, the intermediate ones included, open to
  // the owner only.
  EXPECT_EQ(Mode(tmp / "deep") & 07777, 0700u);
  EXPECT_EQ(Mode(host.RecordRoot) & 07777, 0700u);
  EXPECT_EQ(List(host.RecordRoot).size(), 6u);
}

TEST_F(RecordingsTest, InvisibleFormattingInTheStemBecomesUnderscores) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"rechnung\u202Efdp.webm", "rechnung_fdp.webm"},  // would read as "rechnungpdf.webm"
      {"\u200BSitzung\u2066\u2069.mp4", "_Sitzung__.mp4"},
      {"a\uFEFF\u061C\u200F.jsonl", "a___.jsonl"},
  };
  uint32_t id = 1;
  for (const auto& c : cases) {
    Response r = RecordBegin(id, c.name);
    EXPECT_EQ(r.Error, "") << c.name;
    EXPECT_EQ(r.Text, host.RecordRoot + "/" + c.file);
    EXPECT_EQ(RecordEnd(id++).Error, "");
  }
  EXPECT_EQ(List(host.RecordRoot), (std::vector<std::string>{"_Sitzung__.mp4", "a___.jsonl", "rechnung_fdp.webm"}));
}

TEST_F(RecordingsTest, EndedRecordingIsOnTheDisk) {
  ASSERT_TRUE(fs::MakeDirAll(host.RecordRoot, 0700));
  // The check needs an existing folder, hence the MakeDirAll above. Where unsynced pages can't be
  // observed, the test is skipped, as it would prove nothing.
  if (auto why = files::testing::WhySyncIsInvisible(host.RecordRoot); !why.empty()) GTEST_SKIP() << why;
  const std::string path = RecordBegin(1, "Sitzung.webm").Text;
  ASSERT_EQ(RecordChunk(1, 0, Pattern(65536)), "");
  ASSERT_EQ(RecordChunk(1, 65536, Pattern(65536, 2)), "");
  // If the count is unavailable, value_or(0) makes this fail; without it the zero after the end
  // could be reached with no sync at all.
  ASSERT_GT(files::testing::UnsyncedPages(path).value_or(0), 0u) << "written, not yet synced";
  EXPECT_EQ(RecordEnd(1).Error, "");
  EXPECT_EQ(files::testing::UnsyncedPages(path), std::optional<uint64_t>(0));
}

TEST_F(RecordingsTest, TakenNamesAreNumberedUpToAHundred) {
  ASSERT_TRUE(fs::MakeDirAll(tmp / "Movies", 0700));
  // A link, even a dangling one, occupies its name and is never written through.
  ASSERT_EQ(::symlink((tmp / "target").c_str(), Movies("Sitzung.webm").c_str()), 0);
  // The extension is normalised before the search for a free name, so "Sitzung.WEBM" collides with
  // the same files and moves on to -3.
  EXPECT_EQ(RecordBegin(1, "Sitzung.webm").Text, Movies("Sitzung-2.webm"));
  EXPECT_EQ(RecordBegin(2, "Sitzung.WEBM").Text, Movies("Sitzung-3.webm"));
  EXPECT_FALSE(Exists(tmp / "target"));
  // Fills -4 to -100, so the plain name and every number up to the last one tried are taken.
  for (int n = 4; n <= 100; ++n) WriteFile(Movies("Sitzung-" + std::to_string(n) + ".webm"), "");
  Response full = RecordBegin(3, "Sitzung.webm");
  EXPECT_EQ(full.Error, "Aufzeichnungsdatei konnte nicht angelegt werden");
  EXPECT_EQ(full.Text, "");
  EXPECT_FALSE(Exists(Movies("Sitzung-101.webm")));
  // The failed begin left id 3 free. A stem in lower case is another name here, which relies on a
  // file system that tells case apart.
  EXPECT_EQ(RecordBegin(3, "sitzung.webm").Text, Movies("sitzung.webm"));
}

TEST_F(RecordingsTest, FourOpenAtOnce) {
  for (uint32_t id = 1; id <= 4; ++id) ASSERT_EQ(RecordBegin(id, "r.webm").Error, "");
  // Four are open, yet id 2 hears that it is already running: that check comes before the count.
  EXPECT_EQ(RecordBegin(2, "r.webm").Error, "Aufzeichnung läuft bereits");
  EXPECT_EQ(RecordBegin(5, "r.webm").Error, "Zu viele gleichzeitige Aufzeichnungen");
  EXPECT_EQ(List(tmp / "Movies").size(), 4u);
  ASSERT_EQ(RecordEnd(3).Error, "");
  // Ending id 3 frees a place but leaves r-3.webm on the disk, so the next free name is r-5.webm.
  EXPECT_EQ(RecordBegin(5, "r.webm").Text, Movies("r-5.webm"));
}

TEST_F(RecordingsTest, BlocksArriveInOrder) {
  const std::string content = Pattern(65536 * 2 + 7);
  const std::string path = RecordBegin(1, "s.webm").Text;
  ASSERT_EQ(RecordChunk(1, 0, std::string_view(content).substr(0, 65536)), "");
  struct Case {
    const char* what;
    uint32_t id;
    int64_t offset;
    std::string data;
    std::string error;
  };
  // A block of 65,536 bytes encodes to 4 * 21,846 = 87,384 characters. One more is refused by
  // length before decoding, or the '!' would give a base64 error. 87,384 characters without
  // padding pass that check but decode to 65,538 bytes, two over the block size.
  const Case cases[] = {
      {"same offset again", 1, 0, base64::Encode("x"), kBadBlock},
      {"gap", 1, 65537, base64::Encode("x"), kBadBlock},
      {"unknown id", 2, 0, base64::Encode("x"), kBadBlock},
      {"87,385 characters", 1, 65536, std::string(87385, '!'), kBadBlock},
      {"65,538 bytes", 1, 65536, std::string(87384, 'A'), kTooBig},
      {"malformed", 1, 65536, "QUJD!A==", "illegal base64 data at input byte 4"},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordChunkText(c.id, c.offset, c.data), c.error) << c.what;
  // None of the refusals moved the expected offset, so the genuine second block still fits at
  // 65,536.
  EXPECT_EQ(HostPeer::RecordingSize(host, 1), 65536);
  ASSERT_EQ(RecordChunk(1, 65536, std::string_view(content).substr(65536, 65536)), "");
  // An empty block at the right offset is accepted and advances nothing; the last 7 bytes follow
  // at the same offset.
  ASSERT_EQ(RecordChunk(1, 131072, ""), "");
  ASSERT_EQ(RecordChunk(1, 131072, std::string_view(content).substr(131072)), "");
  Response ended = RecordEnd(1);
  EXPECT_EQ(ended.Error, "");
  EXPECT_EQ(ended.Text, path);
  EXPECT_EQ(ReadFile(path), content);
  EXPECT_EQ(RecordChunk(1, static_cast<int64_t>(content.size()), "x"), kBadBlock);
}

TEST_F(RecordingsTest, EightGibibytesExactlyIsAccepted) {
  const std::string path = RecordBegin(1, "lang.webm").Text;
  // Pretend the first 8 GiB less one block are written; the file stays sparse.
  HostPeer::SetRecordingSize(host, 1, k8GiB - 65536);
  const std::string block = Pattern(65536);
  ASSERT_EQ(RecordChunk(1, k8GiB - 65536, block), "");
  EXPECT_EQ(HostPeer::RecordingSize(host, 1), k8GiB);
  // The limit is inclusive: one byte past it fails, while an empty block at the limit still passes
  // because the size doesn't grow.
  EXPECT_EQ(RecordChunk(1, k8GiB, "x"), kTooBig);
  EXPECT_EQ(RecordChunk(1, k8GiB, ""), "");
  EXPECT_EQ(HostPeer::RecordingSize(host, 1), k8GiB);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, k8GiB);
  EXPECT_EQ(RecordEnd(1).Error, "");
  ASSERT_EQ(::unlink(path.c_str()), 0);
}

TEST_F(RecordingsTest, EndTwiceIsUnknownAndTheIdIsFreeAgain) {
  const std::string first = RecordBegin(7, "a.mp4").Text;
  ASSERT_EQ(RecordChunk(7, 0, "eins"), "");
  EXPECT_EQ(RecordEnd(7).Text, first);
  Response again = RecordEnd(7);
  EXPECT_EQ(again.Error, "Unbekannte Aufzeichnung");
  EXPECT_EQ(again.Text, "");
  EXPECT_EQ(RecordEnd(8).Error, "Unbekannte Aufzeichnung");
  // The id can be used again, but the finished file keeps its name, so the new recording becomes
  // a-2.mp4 and the first one's content stays intact.
  EXPECT_EQ(RecordBegin(7, "a.mp4").Text, Movies("a-2.mp4"));
  EXPECT_EQ(ReadFile(first), "eins");
}

TEST_F(RecordingsTest, RecordRootThatIsAFileIsASystemError) {
  WriteFile(tmp / "datei", "");
  host.RecordRoot = tmp / "datei/Movies";
  // The message names the path component that is in the way, not the Movies folder below it.
  EXPECT_EQ(RecordBegin(1, "a.webm").Error, "mkdir " + (tmp / "datei") + ": Not a directory");
  // A name with a NUL byte cannot be made into a path.
  host.RecordRoot = tmp / "Movies";
  // The explicit length 8 keeps the bytes after the NUL; from the bare literal the string would
  // end at "a". The empty listing below shows that no file with such a shortened name was made.
  EXPECT_EQ(RecordBegin(1, std::string("a\0b.webm", 8)).Error,
            "open " + Movies(std::string("a\0b.webm", 8)) + ": Invalid argument");
  EXPECT_EQ(List(tmp / "Movies"), std::vector<std::string>{});
}

}  // namespace
}  // namespace tv::connector
