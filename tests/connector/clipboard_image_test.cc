// A clipboard image offered as one file, and a received picture put on the clipboard beside its
// file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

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

constexpr const char* kImageName = "Bild aus der Zwischenablage.png";
const std::string kPngSignature = "\x89PNG\r\n\x1a\n";

std::string BigEndian32(uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

// PNG bytes as far as the host looks at them: the signature, the header chunk with its size, then
// anything.
std::string PngOf(uint32_t width, uint32_t height, size_t size, unsigned seed = 1) {
  std::string head = kPngSignature + BigEndian32(13) + "IHDR" + BigEndian32(width) + BigEndian32(height);
  head += std::string("\x08\x06\x00\x00\x00", 5) + "CRC!";
  return head + Pattern(size - head.size(), seed);
}
std::string Png(size_t size, unsigned seed = 1) { return PngOf(640, 480, size, seed); }

// A JPEG's start, an application segment and a baseline frame header of this size.
std::string JpegOf(uint16_t width, uint16_t height, size_t size) {
  std::string head("\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
  head += std::string("\xff\xc0\x00\x11\x08", 5);
  head += {static_cast<char>(height >> 8), static_cast<char>(height), static_cast<char>(width >> 8),
           static_cast<char>(width)};
  head += std::string("\x03\x01\x22\x00\x02\x11\x01\x03\x11\x01", 10);
  return head + Pattern(size - head.size());
}

class ClipboardImageTest : public HostTest {
 protected:
  Response ClipboardRead() { return Do(Cmd("clipboard-read")); }
  // The offer's bytes, read back in blocks as the page reads them.
  std::string ReadAll(uint32_t id, int64_t size) {
    std::string got;
    for (int64_t at = 0; at < size; at += 65536) {
      Request r = Cmd("read", id);
      r.Offset = at;
      r.Length = 65536;
      Response block = Do(r);
      EXPECT_EQ(block.Error, "");
      got += block.Block;
    }
    return got;
  }
  std::string ImageFolder() const { return dir + "/clipboard-image"; }
};

TEST_F(ClipboardImageTest, WhatTheClipboardHoldsDecidesTheOffer) {
  const std::string png = Png(150000);
  const std::string local = tmp / "notiz.txt";
  WriteFile(local, "Notiz");
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string text;
    std::optional<std::string> image;
    std::optional<std::string> imageError;
    std::string error;      // the command's error
    std::string offered;    // the name of the one offer, if any
    bool imageRead;         // whether the host asked for the image at all
  };
  const Case cases[] = {
      {"image only", {}, "", png, {}, "", kImageName, true},
      {"image and text", {}, "Hallo", png, {}, "", "", false},
      {"image and files", {local}, "", png, {}, "", "notiz.txt", false},
      {"no image", {}, "", std::nullopt, {}, "", "", true},
      {"image the platform cannot decode",
       {},
       "",
       std::nullopt,
       "Bild in der Zwischenablage nicht lesbar",
       "Bild in der Zwischenablage nicht lesbar",
       "",
       true},
      {"bytes that are no PNG",
       {},
       "",
       "GIF89a" + Pattern(100),
       {},
       "Bild in der Zwischenablage nicht lesbar",
       "",
       true},
      {"clipboard that does not answer",
       {},
       "",
       std::nullopt,
       "Die Zwischenablage antwortet nicht",
       "Die Zwischenablage antwortet nicht",
       "",
       true},
      {"image of exactly 64 MiB", {}, "", Png(size_t{64} << 20), {}, "", kImageName, true},
      {"image one byte over 64 MiB",
       {},
       "",
       Png((size_t{64} << 20) + 1),
       {},
       "Bild in der Zwischenablage zu groß",
       "",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clipboard->files = c.files;
    clipboard->text = c.text;
    clipboard->image = c.image;
    clipboard->imageError = c.imageError;
    clipboard->imageReads = 0;
    Response answer = ClipboardRead();
    EXPECT_EQ(answer.Error, c.error);
    EXPECT_EQ(clipboard->imageReads, c.imageRead ? 1 : 0);
    EXPECT_EQ(answer.Text, c.image && !c.text.empty() ? c.text : "");
    EXPECT_FALSE(answer.Remote);
    if (std::string(c.offered).empty()) {
      EXPECT_TRUE(answer.Files.empty());
    } else {
      ASSERT_EQ(answer.Files.size(), 1u);
      EXPECT_EQ(answer.Files[0].Name, c.offered);
    }
    const bool imageOffered = c.offered == std::string(kImageName);
    // A refused or missing image leaves no file behind, nor a folder for it.
    EXPECT_EQ(Exists(ImageFolder()), imageOffered);
    if (imageOffered) {
      EXPECT_EQ(List(ImageFolder()), std::vector<std::string>{kImageName});
      EXPECT_EQ(answer.Files[0].Size, static_cast<int64_t>(c.image->size()));
      EXPECT_EQ(answer.Files[0].RemoteID, 0u);
      EXPECT_EQ(ReadAll(answer.Files[0].ID, answer.Files[0].Size), *c.image);
      EXPECT_EQ(test::Mode(ImageFolder() + "/" + kImageName) & 0777, 0600u);
    }
  }
}

TEST_F(ClipboardImageTest, TheImagesFileLastsAsLongAsItsOffer) {
  clipboard->image = Png(1000, 1);
  Response first = ClipboardRead();
  ASSERT_EQ(first.Files.size(), 1u);
  // A new image replaces the earlier one; the earlier id reads nothing any more.
  clipboard->image = Png(2000, 2);
  Response second = ClipboardRead();
  ASSERT_EQ(second.Files.size(), 1u);
  EXPECT_NE(second.Files[0].ID, first.Files[0].ID);
  EXPECT_EQ(ReadFile(ImageFolder() + "/" + kImageName), *clipboard->image);
  Request stale = Cmd("read", first.Files[0].ID);
  stale.Length = 10;
  EXPECT_EQ(Do(stale).Error, "Ungültige lokale Dateianforderung");
  // Text on the clipboard ends the image's offer, and its file with it.
  clipboard->text = "Text";
  EXPECT_EQ(ClipboardRead().Text, "Text");
  EXPECT_FALSE(Exists(ImageFolder()));

  // Closing removes it even where the session folder stays for a file put on the clipboard.
  ASSERT_EQ(Send(1, "bericht.txt", "Bericht"), "");
  ASSERT_EQ(IdsCmdError("clipboard-write", {1}), "");
  clipboard->files.clear();
  clipboard->text.clear();
  clipboard->image = Png(3000, 3);
  ASSERT_EQ(ClipboardRead().Files.size(), 1u);
  ASSERT_TRUE(Exists(ImageFolder() + "/" + kImageName));
  host.Close();
  EXPECT_FALSE(Exists(ImageFolder()));
  EXPECT_EQ(List(dir), std::vector<std::string>{"1"});
}

TEST_F(ClipboardImageTest, ALinkInPlaceOfTheImagesFolderIsNeverFollowed) {
  clipboard->image = Png(1000);
  ASSERT_EQ(ClipboardRead().Files.size(), 1u);
  const std::string elsewhere = tmp / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  WriteFile(elsewhere + "/" + kImageName, "fremd");
  std::filesystem::remove_all(ImageFolder());
  ASSERT_EQ(::symlink(elsewhere.c_str(), ImageFolder().c_str()), 0);
  clipboard->image.reset();
  clipboard->text = "weiter";
  EXPECT_EQ(ClipboardRead().Text, "weiter");
  host.Close();
  EXPECT_EQ(ReadFile(elsewhere + "/" + kImageName), "fremd");
}

TEST_F(ClipboardImageTest, OneReceivedPictureGoesOnTheClipboardBesideItsFile) {
  const std::string png = Png(5000);
  const std::string jpeg = JpegOf(800, 600, 3000);
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // name, content
    std::string mimeType;                                  // of the picture; empty: none
  };
  const Case cases[] = {
      {"a PNG", {{"bild.png", png}}, "image/png"},
      {"a JPEG", {{"foto.jpg", jpeg}}, "image/jpeg"},
      {"judged by its bytes, not its name", {{"bild.txt", png}}, "image/png"},
      {"a text named like a picture", {{"kein.png", "nur Text"}}, ""},
      {"an empty file", {{"leer.png", ""}}, ""},
      // A few KiB that would decode to gigabytes, in this viewer or whatever pastes it.
      {"a PNG that declares 100000 x 100000 pixels", {{"bombe.png", PngOf(100000, 100000, 5000)}}, ""},
      {"a JPEG that declares 65535 x 65535 pixels", {{"bombe.jpg", JpegOf(65535, 65535, 3000)}}, ""},
      {"a PNG without its header chunk", {{"kopflos.png", kPngSignature + Pattern(5000)}}, ""},
      {"an 8K screenshot", {{"8k.png", PngOf(7680, 4320, 5000)}}, "image/png"},
      // Last: the check after the loop counts its two files.
      {"two pictures", {{"a.png", png}, {"b.jpg", jpeg}}, ""},
  };
  uint32_t id = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> ids;
    std::vector<std::string> paths;
    for (const auto& [name, content] : c.files) {
      ASSERT_EQ(Send(++id, name, content), "");
      ids.push_back(id);
      paths.push_back(Path(id, name));
    }
    clipboard->sets.clear();
    ASSERT_EQ(IdsCmdError("clipboard-write", ids), "");
    ASSERT_EQ(clipboard->sets.size(), 1u);
    EXPECT_EQ(clipboard->sets[0], paths);
    EXPECT_EQ(clipboard->files, paths);
    if (c.mimeType.empty()) {
      EXPECT_FALSE(clipboard->picture.has_value());
    } else {
      ASSERT_TRUE(clipboard->picture.has_value());
      EXPECT_EQ(clipboard->picture->mimeType, c.mimeType);
      EXPECT_EQ(clipboard->picture->bytes, c.files[0].second);
    }
  }
  // The write's clean-up runs as for files alone: only the last selection is still held.
  EXPECT_EQ(List(dir), (std::vector<std::string>{std::to_string(id - 1), std::to_string(id)}));
  clipboard->setError = "Zwischenablage verweigert";
  EXPECT_EQ(IdsCmdError("clipboard-write", {id}), "Zwischenablage verweigert");
}

}  // namespace
}  // namespace tv::connector
