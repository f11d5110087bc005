/*
 * Tests both directions of file exchange with the clipboard. In one, clipboard-read turns local
 * files into numbered offers and read fetches their bytes by offer id, until the next
 * clipboard-read ends those offers. In the other, finished transfers are held under their transfer
 * id, and clipboard-write or drag hands their paths on. A successful clipboard-write also removes
 * held files that are no longer needed, and several tests follow that through the folder listing
 * and the byte budget.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <limits>

#include "connector/host_fixture.h"

namespace tv::connector {
namespace {

using test::Exists;
using test::List;
using test::ReadFile;
using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

constexpr const char* kBadRead = "Ungültige lokale Dateianforderung";
// 2,147,483,648 bytes: the largest file that is still offered, and also the whole budget for held
// files.
constexpr int64_t k2GiB = int64_t{1} << 31;

class OffersTest : public HostTest {
 protected:
  Response ClipboardRead() { return Do(Cmd("clipboard-read")); }
  Response Read(uint32_t id, int64_t offset, int64_t length) {
    Request r = Cmd("read", id);
    r.Offset = offset;
    r.Length = length;
    return Do(r);
  }
  std::string Local(const std::string& name, std::string_view content) {
    WriteFile(tmp / name, content);
    return tmp / name;
  }
  // The answer to a request built by Cmd, whose RID is 1, when there is neither an error nor
  // anything to deliver.
  static Response RidOnly() {
    Response r;
    r.RID = 1;
    return r;
  }
};

TEST_F(OffersTest, TextUpToTheLimit) {
  EXPECT_EQ(ClipboardRead(), RidOnly());
  clipboard->text = std::string(524288, 'x');
  EXPECT_EQ(ClipboardRead().Text, clipboard->text);
  clipboard->text.push_back('y');
  Response over = ClipboardRead();
  EXPECT_EQ(over.Error, "Zwischenablagentext zu groß");
  EXPECT_EQ(over.Text, "");
  // Counted in bytes: 262,144 two-byte characters are exactly the limit.
  std::string umlauts;
  // Each "ä" takes two bytes in UTF-8, so 262,144 × 2 = 524,288.
  for (int i = 0; i < 262144; ++i) umlauts += "ä";
  clipboard->text = umlauts;
  EXPECT_EQ(ClipboardRead().Error, "");
  clipboard->text += "ä";
  EXPECT_EQ(ClipboardRead().Error, "Zwischenablagentext zu groß");
  // The earlier conditions stay in place, which shows their precedence: the clipboard's text error
  // wins over the text being too long, and the files error below wins over both.
  clipboard->textError = "kein Text";
  EXPECT_EQ(ClipboardRead().Error, "kein Text");
  clipboard->filesError = "keine Dateien";
  EXPECT_EQ(ClipboardRead().Error, "keine Dateien");
}

TEST_F(OffersTest, ThirtyTwoFilesAreOfferedThirtyThreeRefused) {
  // File i holds i bytes, so a size paired with the wrong name would show. The first one is empty
  // and is offered like the rest.
  for (int i = 0; i < 33; ++i) clipboard->files.push_back(Local("f" + std::to_string(i), std::string(i, 'z')));
  Response refused = ClipboardRead();
  EXPECT_EQ(refused.Error, "Maximal 32 Dateien gleichzeitig kopieren");
  EXPECT_TRUE(refused.Files.empty());
  clipboard->files.pop_back();
  Response offered = ClipboardRead();
  ASSERT_EQ(offered.Error, "");
  ASSERT_EQ(offered.Files.size(), 32u);
  EXPECT_FALSE(offered.Remote);
  for (uint32_t i = 0; i < 32; ++i) {
    // Ids begin at 1 here, so the refused selection of 33 used none up.
    EXPECT_EQ(offered.Files[i], (Offer{i + 1, "f" + std::to_string(i), static_cast<int64_t>(i), 0}));
  }
}

TEST_F(OffersTest, FailurePartWayKeepsEarlierOffers) {
  const std::string file = Local("eins.txt", "1");
  ASSERT_TRUE(fs::MakeDir(tmp / "ordner", 0700));
  ASSERT_EQ(::mkfifo((tmp / "rohr").c_str(), 0600), 0);
  struct Case {
    std::string second;
    std::string error;
  };
  const Case cases[] = {
      {tmp / "ordner", "Nur einzelne Dateien werden unterstützt: ordner"},
      // A named pipe must not block the host waiting for a writer.
      {tmp / "rohr", "Nur einzelne Dateien werden unterstützt: rohr"},
      {tmp / "fehlt", "open " + (tmp / "fehlt") + ": No such file or directory"},
  };
  // Each round uses one id: the first file gets it, the failing second takes none, and the third
  // is not reached. The offers are therefore 1, 2 and 3 over the three rounds.
  uint32_t nextId = 1;
  for (const auto& c : cases) {
    clipboard->files = {file, c.second, file};
    Response response = ClipboardRead();
    EXPECT_EQ(response.Error, c.error);
    ASSERT_EQ(response.Files.size(), 1u) << c.second;
    EXPECT_EQ(response.Files[0], (Offer{nextId, "eins.txt", 1, 0}));
    EXPECT_EQ(Read(nextId, 0, 10).Block, "1");
    ++nextId;
  }
}

TEST_F(OffersTest, SizeLimitIsTwoGibibytes) {
  for (auto [name, size] : {std::pair{"genau", k2GiB}, std::pair{"zu-gross", k2GiB + 1}}) {
    auto file = fs::Open(tmp / name, O_WRONLY | O_CREAT, 0600);
    ASSERT_TRUE(file);
    // Sets the length without writing any content, so files of this size are quick to make.
    ASSERT_EQ(::ftruncate(file->get(), size), 0);
  }
  clipboard->files = {tmp / "genau"};
  Response fits = ClipboardRead();
  ASSERT_EQ(fits.Error, "");
  EXPECT_EQ(fits.Files, (std::vector<Offer>{{1, "genau", k2GiB, 0}}));
  clipboard->files = {tmp / "genau", tmp / "zu-gross"};
  Response over = ClipboardRead();
  EXPECT_EQ(over.Error, "Datei größer als 2 GB");
  // The first file keeps its offer although the second is one byte too large. Its id is 2 because
  // the read before used 1.
  EXPECT_EQ(over.Files, (std::vector<Offer>{{2, "genau", k2GiB, 0}}));
}

TEST_F(OffersTest, ReadsArePositionalAndBounded) {
  const std::string content = Pattern(200000);
  clipboard->files = {Local("daten.bin", content), Local("leer", "")};
  ASSERT_EQ(ClipboardRead().Files.size(), 2u);
  EXPECT_EQ(Read(1, 100000, 65536).Block, content.substr(100000, 65536));
  // Any order: the previous read moved nothing.
  EXPECT_EQ(Read(1, 0, 10).Block, content.substr(0, 10));
  // The request runs past the end, so only the last 200,000 - 199,990 = 10 bytes come back,
  // without an error.
  EXPECT_EQ(Read(1, 199990, 65536).Block, content.substr(199990));
  EXPECT_EQ(Read(1, 200000, 65536), RidOnly());
  EXPECT_EQ(Read(1, 300000, 65536), RidOnly());
  // Offset plus length does not fit in int64_t here. The answer must still be the plain empty one
  // for a position past the end.
  EXPECT_EQ(Read(1, std::numeric_limits<int64_t>::max(), 65536), RidOnly());
  EXPECT_EQ(Read(1, 5, 0), RidOnly());
  EXPECT_EQ(Read(2, 0, 65536), RidOnly());
  // Lengths above 65,536, negative lengths and negative offsets are errors, unlike offsets past
  // the end. Ids 3 and 0 fail because only 1 and 2 were offered.
  for (auto [id, offset, length] : {std::tuple<uint32_t, int64_t, int64_t>{1, 0, 65537},
                                    {1, 0, -1},
                                    {1, -1, 10},
                                    {1, std::numeric_limits<int64_t>::min(), 1},
                                    {3, 0, 1},
                                    {0, 0, 1}}) {
    Response bad = Read(id, offset, length);
    EXPECT_EQ(bad.Error, kBadRead) << id << " " << offset << " " << length;
    EXPECT_EQ(bad.Block, "");
  }
}

TEST_F(OffersTest, EachClipboardReadEndsTheEarlierOffers) {
  clipboard->files = {Local("a", "A"), Local("b", "B")};
  Response first = ClipboardRead();
  ASSERT_EQ(first.Files.size(), 2u);
  EXPECT_EQ(first.Files[0].ID, 1u);
  EXPECT_EQ(first.Files[1].ID, 2u);
  // The clipboard still holds the same two files, yet they get new ids; a number is not used again
  // for a later offer.
  Response second = ClipboardRead();
  ASSERT_EQ(second.Files.size(), 2u);
  EXPECT_EQ(second.Files[0].ID, 3u);
  EXPECT_EQ(second.Files[1].ID, 4u);
  EXPECT_EQ(Read(1, 0, 1).Error, kBadRead);
  EXPECT_EQ(Read(4, 0, 1).Block, "B");
  // Even a failing read of the clipboard ends them; the count goes on.
  clipboard->filesError = "weg";
  EXPECT_EQ(ClipboardRead().Error, "weg");
  EXPECT_EQ(Read(4, 0, 1).Error, kBadRead);
  clipboard->filesError.reset();
  EXPECT_EQ(ClipboardRead().Files[0].ID, 5u);
}

TEST_F(OffersTest, ReceivedFilesAreRecognisedByTheirExactPath) {
  ASSERT_EQ(Send(5, "fünf.txt", "5"), "");
  ASSERT_EQ(Send(9, "neun.txt", "9"), "");
  clipboard->files = {Path(9, "neun.txt"), Path(5, "fünf.txt")};
  Response received = ClipboardRead();
  ASSERT_EQ(received.Error, "");
  EXPECT_TRUE(received.Remote);
  // The last field of an offer is the transfer id the file was received under, or 0 for a local
  // file. The offer ids follow the clipboard's order, so transfer 9 becomes offer 1.
  EXPECT_EQ(received.Files, (std::vector<Offer>{{1, "neun.txt", 1, 9}, {2, "fünf.txt", 1, 5}}));

  clipboard->files = {Path(5, "fünf.txt"), Local("lokal", "L"), Path(9, "neun.txt")};
  Response mixed = ClipboardRead();
  // One local file is enough to clear Remote for the whole answer, while the received files in it
  // still carry their transfer ids.
  EXPECT_FALSE(mixed.Remote);
  EXPECT_EQ(mixed.Files, (std::vector<Offer>{{3, "fünf.txt", 1, 5}, {4, "lokal", 1, 0}, {5, "neun.txt", 1, 9}}));

  // The same file under another spelling is a local file.
  clipboard->files = {dir + "/5/./fünf.txt"};
  Response spelled = ClipboardRead();
  EXPECT_FALSE(spelled.Remote);
  EXPECT_EQ(spelled.Files, (std::vector<Offer>{{6, "fünf.txt", 1, 0}}));

  // Remote is decided before the files are opened and stays when one fails.
  ASSERT_EQ(::unlink(Path(9, "neun.txt").c_str()), 0);
  clipboard->files = {Path(5, "fünf.txt"), Path(9, "neun.txt")};
  Response failed = ClipboardRead();
  EXPECT_TRUE(failed.Remote);
  EXPECT_EQ(failed.Error, "open " + Path(9, "neun.txt") + ": No such file or directory");
  EXPECT_EQ(failed.Files.size(), 1u);
}

TEST_F(OffersTest, SelectionsMustBeHeldFiles) {
  ASSERT_EQ(Send(1, "a", "a"), "");
  ASSERT_EQ(Begin(2, "b", 1), "");
  for (const char* cmd : {"clipboard-write", "drag"}) {
    EXPECT_EQ(IdsCmdError(cmd, {}), "Keine gültige Dateiauswahl") << cmd;
    // Id 1 is a held file, so it is the count of 33 that is refused here, not the id.
    EXPECT_EQ(IdsCmdError(cmd, std::vector<uint32_t>(33, 1)), "Keine gültige Dateiauswahl") << cmd;
    // One unfinished transfer refuses the whole selection, even though 1 is complete. Id 3 in the
    // next check was never begun and gets the same error.
    EXPECT_EQ(IdsCmdError(cmd, {1, 2}), "Datei noch nicht vollständig übertragen") << cmd;
    EXPECT_EQ(IdsCmdError(cmd, {3}), "Datei noch nicht vollständig übertragen") << cmd;
  }
  EXPECT_TRUE(clipboard->sets.empty());
  EXPECT_TRUE(drags.empty());
  // Nothing accepted, so nothing retained.
  host.Close();
  // With nothing retained, Close removes the session folder itself.
  EXPECT_FALSE(Exists(dir));
}

TEST_F(OffersTest, ClipboardWriteDropsHeldFilesNoLongerReferenced) {
  ASSERT_EQ(Send(1, "eins", "1111"), "");
  ASSERT_EQ(Send(2, "zwei", "22"), "");
  ASSERT_EQ(Send(3, "drei", "333"), "");
  // 32 entries is the most a selection may have. Repeated ids count towards that, and each entry
  // puts its path on the clipboard again.
  ASSERT_EQ(IdsCmdError("clipboard-write", std::vector<uint32_t>(32, 2)), "");
  ASSERT_EQ(clipboard->sets.size(), 1u);
  EXPECT_EQ(clipboard->sets[0], std::vector<std::string>(32, Path(2, "zwei")));
  EXPECT_EQ(List(dir), std::vector<std::string>{"2"});
  EXPECT_EQ(HostPeer::Bytes(host), 2);
  // Only the 2 bytes of "zwei" are still charged, so 2,147,483,648 - 2 bytes fit and one more does
  // not. The 1 + 3 bytes of the dropped files have been given back.
  EXPECT_TRUE(CanReserve((int64_t{1} << 31) - 2));
  EXPECT_FALSE(CanReserve((int64_t{1} << 31) - 1));
  EXPECT_EQ(IdsCmdError("clipboard-write", {1}), "Datei noch nicht vollständig übertragen");
  // The id is free again.
  ASSERT_EQ(Send(1, "eins", "1"), "");
  ASSERT_EQ(IdsCmdError("clipboard-write", {1, 2}), "");
  EXPECT_EQ(clipboard->sets.back(), (std::vector<std::string>{Path(1, "eins"), Path(2, "zwei")}));
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2"}));
}

TEST_F(OffersTest, DraggedFilesAreProtectedEvenWhenDragFails) {
  ASSERT_EQ(Send(1, "eins", "1"), "");
  ASSERT_EQ(Send(2, "zwei", "2"), "");
  ASSERT_EQ(Send(3, "drei", "3"), "");
  dragError = "Drag & Drop in den Finder wird auf dem Mac nicht unterstützt.";
  // Order and repetition reach the drag handler unchanged: 3, 1, 3.
  EXPECT_EQ(IdsCmdError("drag", {3, 1, 3}), dragError);
  ASSERT_EQ(drags.size(), 1u);
  EXPECT_EQ(drags[0], (std::vector<std::string>{Path(3, "drei"), Path(1, "eins"), Path(3, "drei")}));
  ASSERT_EQ(IdsCmdError("clipboard-write", {2}), "");
  // Without the drag, 1 and 3 would have been removed by this clipboard-write, which names only 2.
  // The failed drag still protects them.
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2", "3"}));
  dragError.clear();
  EXPECT_EQ(IdsCmdError("drag", {2}), "");
}

TEST_F(OffersTest, FailedClipboardWriteCleansNothingButRetains) {
  ASSERT_EQ(Send(1, "eins", "1"), "");
  ASSERT_EQ(Send(2, "zwei", "2"), "");
  clipboard->setError = "Pasteboard voll";
  EXPECT_EQ(IdsCmdError("clipboard-write", {2}), "Pasteboard voll");
  // The clean-up follows only a successful write to the clipboard, so 1 keeps its file and its
  // byte of the budget although the selection did not name it.
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(HostPeer::Bytes(host), 2);
  host.Close();
  // The failed attempt is enough for Close to leave the files, including 1, which was not
  // selected.
  EXPECT_EQ(ReadFile(Path(1, "eins")), "1");
}

TEST_F(OffersTest, CleanUpFailuresStopTheCleanUp) {
  ASSERT_EQ(Send(1, "eins", "1"), "");
  ASSERT_EQ(Send(2, "zwei", "22"), "");
  ASSERT_EQ(Send(3, "drei", "333"), "");
  // 1: its file replaced by a folder, which is not the host's to delete; 2: a stranger in its folder.
  ASSERT_EQ(::unlink(Path(1, "eins").c_str()), 0);
  ASSERT_TRUE(fs::MakeDir(Path(1, "eins"), 0700));
  WriteFile(dir + "/2/fremd", "x");

  Response first = Do([&] {
    Request r = Cmd("clipboard-write");
    r.IDs = {3};
    return r;
  }());
  // The error comes after the clipboard has been set; it reports only that the old files could not
  // be cleared away.
  EXPECT_EQ(first.Error,
            "Zwischenablage gesetzt, alte Cachedatei konnte nicht entfernt werden: "
            "Empfangene Datei wurde ersetzt: " +
                Path(1, "eins"));
  // Still 1 + 2 + 3 bytes: the failure at 1 ended the clean-up before it got to 2.
  EXPECT_EQ(HostPeer::Bytes(host), 6);

  // Now 1 has no file at all, which does not stop the clean-up, so the next write gets past it to
  // 2.
  ASSERT_TRUE(fs::RemoveAll(Path(1, "eins")));
  EXPECT_EQ(IdsCmdError("clipboard-write", {3}),
            "Zwischenablage gesetzt, alter Cacheordner konnte nicht entfernt werden: remove " + dir +
                "/2: Directory not empty");
  // 1 went first and is gone; 2 lost its file and its budget, its folder stays with the stranger.
  EXPECT_EQ(HostPeer::Bytes(host), 3);
  EXPECT_EQ(List(dir), (std::vector<std::string>{"2", "3"}));
  EXPECT_EQ(List(dir + "/2"), std::vector<std::string>{"fremd"});
  EXPECT_EQ(IdsCmdError("clipboard-write", {2}), "Datei noch nicht vollständig übertragen");
}

TEST_F(OffersTest, HeldFileDeletedBehindTheHostsBackIsNoObstacle) {
  ASSERT_EQ(Send(1, "eins", "1"), "");
  ASSERT_EQ(Send(2, "zwei", "2"), "");
  ASSERT_TRUE(fs::RemoveAll(dir + "/1"));
  EXPECT_EQ(IdsCmdError("clipboard-write", {2}), "");
  // The missing file's byte is given back too, and its id can be used for a new transfer.
  EXPECT_EQ(HostPeer::Bytes(host), 1);
  EXPECT_EQ(Send(1, "eins", "1"), "");
}

TEST_F(OffersTest, AFileThatShrankAfterTheOfferIsAnError) {
  const std::string path = Local("kurz.bin", Pattern(100000));
  clipboard->files = {path};
  ASSERT_EQ(ClipboardRead().Files.at(0).Size, 100000);
  // Shortens the same file in place, while the offer still states 100,000 bytes.
  ASSERT_EQ(::truncate(path.c_str(), 70000), 0);
  struct Case {
    int64_t offset, length;
    std::string error;
    size_t bytes;
  };
  // Requests are measured against the offered size, not the present one. At offset 65,536 the
  // offer promises 100,000 - 65,536 = 34,464 bytes but only 4,464 remain; the read then fails and
  // returns none of them, so a shortened file cannot pass for a complete one.
  const Case cases[] = {
      {0, 65536, "", 65536},                                       // wholly before the new end
      {65536, 65536, "Lokale Datei ist kürzer als angeboten", 0},  // runs into the missing part
      {80000, 100, "Lokale Datei ist kürzer als angeboten", 0},    // lies wholly in it
      {99990, 10, "Lokale Datei ist kürzer als angeboten", 0},     // the offered last bytes
      {100000, 10, "", 0},                                         // at the offered end: the file's end
      {65536, 0, "", 0},
  };
  for (const auto& c : cases) {
    Response r = Read(1, c.offset, c.length);
    EXPECT_EQ(r.Error, c.error) << c.offset << "+" << c.length;
    EXPECT_EQ(r.Block.size(), c.bytes) << c.offset << "+" << c.length;
    EXPECT_EQ(r.Data, "") << "reads answer with their bytes, never with text";
  }
}

TEST_F(OffersTest, AHeldFileThatIsGoneIsNotPutOnTheClipboard) {
  ASSERT_EQ(Send(1, "eins.txt", "1"), "");
  ASSERT_EQ(Send(2, "zwei.txt", "2"), "");
  ASSERT_EQ(::unlink(Path(1, "eins.txt").c_str()), 0);
  // The other one is replaced by a different file of the same name.
  ASSERT_EQ(::unlink(Path(2, "zwei.txt").c_str()), 0);
  // Path and name are the same as before, so checking that something exists at the path would not
  // be enough to notice the exchange.
  WriteFile(Path(2, "zwei.txt"), "fremd");
  // Each id is selected alone, so the missing file and the exchanged one must each be noticed by
  // themselves.
  for (uint32_t id : {1u, 2u}) {
    EXPECT_EQ(IdsCmdError("clipboard-write", {id}), "Empfangene Datei ist nicht mehr im Cache vorhanden") << id;
  }
  // The check comes before the clipboard is touched, and the foreign file is left as it is.
  EXPECT_TRUE(clipboard->sets.empty());
  EXPECT_EQ(ReadFile(Path(2, "zwei.txt")), "fremd");
}

}  // namespace
}  // namespace tv::connector
