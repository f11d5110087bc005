#include "platform/mac/pasteboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "appkit/appkit.h"
#include "base/base64.h"
#include "foundation/foundation.h"
#include "foundation/scenario.h"
#include "loader/mapping_loader.h"
#include "pictures/pictures.h"
#include "platform/mac/desktop.h"
#include "platform/mac/objc.h"
#include "support/files.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv::platform::mac {
namespace {

// The desktop of the simulated system, bound through the mapping loader as the viewer binds it.
class Pasteboard : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = NewDesktop(Options{.HostMode = false, .SAS = {}, .ClipboardOnly = true}, binding_);
    ASSERT_THAT(made, test::IsOk());
    desktop_ = *made;
    put({});
  }

  // Replaces the pasteboard's contents, as another application would.
  static void put(const std::vector<id>& objects) {
    AutoreleasePool pool;
    id board = send<id>(classNamed("NSPasteboard"), sel("generalPasteboard"));
    // Clearing comes first, so the new objects replace the old contents; with an empty list this
    // is all that happens.
    send<NSInteger>(board, sel("clearContents"));
    if (!objects.empty()) {
      // A failing ASSERT leaves only this function; the calling test runs on.
      ASSERT_EQ(send<BOOL>(board, sel("writeObjects:"), simmac::NewArray(objects)), YES);
    }
  }

  static simmac::MappingLoader loader_;
  // Static like the loader, so the tests of this fixture share one binding and the frameworks are
  // loaded once.
  static FrameworkBinding binding_;
  std::shared_ptr<Desktop> desktop_;
};

simmac::MappingLoader Pasteboard::loader_;
// Must stay below the loader's definition: statics in one source file are initialized in order,
// and the binding is constructed from the loader.
FrameworkBinding Pasteboard::binding_(Pasteboard::loader_);

// Runs simulated-system actions at once, as a scenario's "at launch" steps run.
void runActions(const std::string& lines) {
  test::TempDir dir("tv-pasteboard-script");
  test::WriteFile(dir / "script", lines);
  test::ScopedEnv script("SIMMAC_SCRIPT", dir / "script");
  // The script file and the variable last only until this function returns, but the effect on the
  // simulated system stays. A switch turned on here must be turned off by another call.
  simmac::Scenario::Load().RunLaunchSteps();
}

std::vector<std::string> files(Desktop& desktop) {
  auto listed = desktop.ClipboardFiles();
  EXPECT_TRUE(listed);
  // On failure a marker is returned in place of the value, so the caller's comparison fails too
  // and no missing value is read.
  return listed ? *listed : std::vector<std::string>{"<error>"};
}

std::string text(Desktop& desktop) {
  auto read = desktop.ClipboardText();
  EXPECT_TRUE(read);
  return read ? *read : "<error>";
}

TEST_F(Pasteboard, AnEmptyPasteboardGivesEmptyTextAndNoFiles) {
  EXPECT_EQ(text(*desktop_), "");
  EXPECT_EQ(files(*desktop_), std::vector<std::string>{});
}

TEST_F(Pasteboard, TextAloneGivesTheTextAndNoFiles) {
  {
    AutoreleasePool pool;
    // The literal is split after \x9F because a hex escape takes in all hex digits that follow,
    // and the letter e is one.
    put(
        {simmac::NewString("Gr\xC3\xBC\xC3\x9F"
                           "e\nzweite Zeile")});
  }
  EXPECT_EQ(text(*desktop_),
            "Gr\xC3\xBC\xC3\x9F"
            "e\nzweite Zeile");
  EXPECT_EQ(files(*desktop_), std::vector<std::string>{});
}

TEST_F(Pasteboard, GivesTheAbsolutePathsOfFileURLsInOrderAndNothingElse) {
  {
    AutoreleasePool pool;
    // Of four objects only the two file URLs count as files; the web address is left out and the
    // string shows up as text.
    put({simmac::NewFileURL("/Users/demo/b.txt"), simmac::NewURL("https://example.org/page"),
         simmac::NewFileURL("/Users/demo/Ordner mit Leerzeichen/a.pdf"), simmac::NewString("daneben")});
  }
  EXPECT_EQ(files(*desktop_),
            (std::vector<std::string>{"/Users/demo/b.txt", "/Users/demo/Ordner mit Leerzeichen/a.pdf"}));
  EXPECT_EQ(text(*desktop_), "daneben");
}

TEST_F(Pasteboard, SkipsFileURLsWithoutAnAbsolutePath) {
  {
    AutoreleasePool pool;
    // The first URL has a host but no path, and the second has a relative path; only the third
    // yields an entry.
    put({simmac::NewURL("file://host"), simmac::NewURL("file:relative/name"), simmac::NewFileURL("/kept")});
  }
  EXPECT_EQ(files(*desktop_), std::vector<std::string>{"/kept"});
}

TEST_F(Pasteboard, SetClipboardFilesReplacesEverythingByTheseFilesInOrder) {
  {
    AutoreleasePool pool;
    put({simmac::NewString("old text"), simmac::NewFileURL("/old")});
  }
  ASSERT_TRUE(desktop_->SetClipboardFiles({"/cache/session-1/2/z.txt", "/cache/session-1/3/a b.txt"}));
  EXPECT_EQ(files(*desktop_), (std::vector<std::string>{"/cache/session-1/2/z.txt", "/cache/session-1/3/a b.txt"}));
  EXPECT_EQ(text(*desktop_), "");
  // The space is stored as %20 in the URL, while ClipboardFiles above gives it back decoded.
  EXPECT_EQ(
      simmac::PasteboardItemsJson(),
      "{\"items\":[{\"url\":\"file:///cache/session-1/2/z.txt\"},{\"url\":\"file:///cache/session-1/3/a%20b.txt\"}]}");
}

TEST_F(Pasteboard, ARefusedWriteIsAnErrorAndLeavesThePasteboardEmpty) {
  {
    AutoreleasePool pool;
    put({simmac::NewString("vorher"), simmac::NewFileURL("/vorher")});
  }
  runActions("at launch pasteboard-refuse-writes on\n");
  auto written = desktop_->SetClipboardFiles({"/a", "/b"});
  // Switched off before the checks, so a failed check cannot leave later tests with a refusing
  // pasteboard.
  runActions("at launch pasteboard-refuse-writes off\n");
  EXPECT_THAT(written, test::ErrorText("Dateien konnten nicht in die Zwischenablage gelegt werden"));
  // The old contents are gone as well: the pasteboard is cleared before the write is tried.
  EXPECT_EQ(simmac::PasteboardItemsJson(), "{\"items\":[]}");
  EXPECT_EQ(text(*desktop_), "");
}

TEST_F(Pasteboard, EachOperationRunsInItsOwnPoolAndLeavesNoObjectBehind) {
  // Done before the statistics are taken, so that creating the shared pasteboard does not count as
  // an object left behind.
  ASSERT_TRUE(desktop_->SetClipboardFiles({"/a"}));  // the general pasteboard exists from here on
  const simmac::RuntimeStats before = simmac::Stats();
  ASSERT_TRUE(desktop_->SetClipboardFiles({"/a", "/b"}));
  EXPECT_EQ(files(*desktop_).size(), 2u);
  EXPECT_EQ(text(*desktop_), "");
  const simmac::RuntimeStats after = simmac::Stats();
  // Three operations lie between the two snapshots, one write, one file read and one text read,
  // with one pool each.
  EXPECT_EQ(after.poolsCreated - before.poolsCreated, 3u);
  EXPECT_EQ(after.poolsReleased - before.poolsReleased, 3u);
  EXPECT_EQ(after.liveObjects, before.liveObjects);
  EXPECT_EQ(after.autoreleasedWithoutPool, before.autoreleasedWithoutPool);
  EXPECT_EQ(simmac::PoolDepth(), 0u);
}

// Puts one item holding data of this type, as a screenshot tool would.
void putData(const std::string& type, const std::string& bytes) {
  test::TempDir dir("tv-pasteboard-data");
  test::WriteFile(dir / "data", bytes);
  runActions("at launch pasteboard-set-data " + type + " " + (dir / "data") + "\n");
}

TEST_F(Pasteboard, AnImageIsGivenAsPngFromItsPngOrItsTiffForm) {
  const simmac::pictures::Pixels drawn = simmac::pictures::Drawn(7, 5);
  const std::string png = simmac::pictures::Png(drawn);
  struct Case {
    const char* name;
    const char* type;
    std::string bytes;
  };
  const Case cases[] = {
      {"PNG, as it is", "public.png", png},
      {"TIFF, made PNG", "public.tiff", simmac::pictures::Tiff(drawn)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putData(c.type, c.bytes);
    auto image = desktop_->ClipboardImage();
    ASSERT_THAT(image, test::IsOk());
    ASSERT_TRUE(image->has_value());
    EXPECT_EQ((*image)->substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(simmac::pictures::Decode(**image), drawn);
    // Neither files nor text come of it.
    EXPECT_EQ(files(*desktop_), std::vector<std::string>{});
    EXPECT_EQ(text(*desktop_), "");
  }
  // The PNG form goes unchanged.
  putData("public.png", png);
  EXPECT_EQ(desktop_->ClipboardImage()->value_or(""), png);
}

TEST_F(Pasteboard, ATiffThatDoesNotDecodeIsUnreadableAndNoImageIsNone) {
  putData("public.tiff", "II*\0kaputt");
  EXPECT_THAT(desktop_->ClipboardImage(), test::ErrorText("Bild in der Zwischenablage nicht lesbar"));
  for (const char* other : {"pasteboard-clear", "pasteboard-set-text Hallo", "pasteboard-set-files /a.png"}) {
    SCOPED_TRACE(other);
    runActions(std::string("at launch ") + other + "\n");
    auto image = desktop_->ClipboardImage();
    ASSERT_THAT(image, test::IsOk());
    EXPECT_FALSE(image->has_value());
  }
}

TEST_F(Pasteboard, AFileAndItsPictureAreOneItemWithTwoRepresentations) {
  {
    AutoreleasePool pool;
    put({simmac::NewString("vorher")});
  }
  const std::string png = simmac::pictures::Png(simmac::pictures::Drawn(3, 2));
  ASSERT_THAT(desktop_->SetClipboardFileAndPicture("/cache/session-1/4/bild.png", {"image/png", png}), test::IsOk());
  EXPECT_EQ(simmac::PasteboardItemsJson(),
            "{\"items\":[{\"url\":\"file:///cache/session-1/4/bild.png\",\"data\":{"
            "\"public.png\":\"" +
                base64::Encode(png) + "\"}}]}");
  EXPECT_EQ(files(*desktop_), std::vector<std::string>{"/cache/session-1/4/bild.png"});
  EXPECT_EQ(text(*desktop_), "");
  EXPECT_EQ(desktop_->ClipboardImage()->value_or(""), png);

  ASSERT_THAT(desktop_->SetClipboardFileAndPicture("/f.jpg", {"image/jpeg", "\xff\xd8\xff"}), test::IsOk());
  EXPECT_EQ(simmac::PasteboardItemsJson(), "{\"items\":[{\"url\":\"file:///f.jpg\",\"data\":{\"public.jpeg\":\"" +
                                               base64::Encode("\xff\xd8\xff") + "\"}}]}");

  runActions("at launch pasteboard-refuse-writes on\n");
  auto refused = desktop_->SetClipboardFileAndPicture("/g.png", {"image/png", png});
  runActions("at launch pasteboard-refuse-writes off\n");
  EXPECT_THAT(refused, test::ErrorText("Dateien konnten nicht in die Zwischenablage gelegt werden"));
  EXPECT_EQ(simmac::PasteboardItemsJson(), "{\"items\":[]}");
}

TEST(NsString, EndsAtTheFirstNulByte) {
  simmac::MappingLoader loader;
  ASSERT_TRUE(loader.Load(kAppKitPath, LazyGlobalMode()));  // brings Foundation along
  AutoreleasePool pool;
  // The length of 8 (3 + 1 + 4) is needed to get the NUL into the string; without it std::string
  // itself would stop at "vor".
  EXPECT_EQ(simmac::TextOf(nsString(std::string("vor\0nach", 8))), "vor");
  EXPECT_EQ(simmac::TextOf(nsString("")), "");
  EXPECT_EQ(utf8Text(nsString("\xC3\xA4"
                              "hnlich")),
            "\xC3\xA4"
            "hnlich");
}

}  // namespace
}  // namespace tv::platform::mac
