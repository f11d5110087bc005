// Images through the stand-in pasteboard: a TIFF on the pasteboard offered to the page as one PNG
// file, and a received PNG put on the pasteboard as its file and as the picture.

#include "base/base64.h"
#include "pictures/pictures.h"
#include "scenarios/scenario_helpers.h"

namespace simmac::scenarios {
namespace {

TEST(ClipboardImage, ATiffOnThePasteboardIsOfferedAsOnePngOfTheSamePixels) {
  Sandbox sandbox;
  const pictures::Pixels drawn = pictures::Drawn(40, 30);
  const std::string tiff = sandbox.root() + "/bild.tiff";
  WriteFile(tiff, pictures::Tiff(drawn));
  const std::string script = "at 0.3 pasteboard-set-data public.tiff " + tiff +
                             "\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":1,"cmd":"clipboard-read"}})") +
                             "\n"
                             "wait webview.evaluate 1\n"
                             "at 0.3 " +
                             MainMessage(R"({"request":{"rid":2,"cmd":"read","id":1,"offset":0,"length":65536}})") +
                             "\n"
                             "wait webview.evaluate 2\n"
                             "at 0.3 close-window\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 2u) << run.Describe();
  auto offer = Json::Parse(replies[0]);
  ASSERT_TRUE(offer) << replies[0];
  ASSERT_EQ((*offer)["files"].items().size(), 1u) << replies[0];
  const Json& file = (*offer)["files"][0];
  EXPECT_EQ(file["name"].string(), "Bild aus der Zwischenablage.png");
  EXPECT_EQ(file["id"].dump(), "1");
  EXPECT_EQ(replies[0].find("remote"), std::string::npos) << replies[0];

  auto block = Json::Parse(replies[1]);
  ASSERT_TRUE(block) << replies[1];
  auto png = tv::base64::Decode((*block)["data"].string());
  ASSERT_TRUE(png) << replies[1];
  EXPECT_EQ(file["size"].dump(), std::to_string(png->size()));
  EXPECT_EQ(pictures::Decode(*png), drawn);
  // Made PNG by the system's bitmap, on the main thread as every pasteboard call.
  EXPECT_EQ(run.trace.Count("imageRep.withData"), 1u);
  EXPECT_EQ(run.trace.First("imageRep.representation")->data["type"].dump(), "4");
  // The image's file went with the session.
  EXPECT_EQ(SessionFolders(sandbox.home()).size(), 0u) << run.Describe();
}

TEST(ClipboardImage, AReceivedPngGoesOnThePasteboardAsItsFileAndAsThePicture) {
  Sandbox sandbox;
  const pictures::Pixels drawn = pictures::Drawn(20, 10);
  const std::string png = pictures::Png(drawn);
  const std::string data = tv::base64::Encode(png);
  const std::string size = std::to_string(png.size());
  const std::string script =
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":1,"cmd":"begin","id":1,"name":"bildschirm.png","size":)" + size + "}}") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":2,"cmd":"chunk","id":1,"offset":0,"data":")" + data + "\"}}") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":3,"cmd":"finish","id":1}})") +
      "\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":4,"cmd":"clipboard-write","ids":[1]}})") +
      "\n"
      "wait webview.evaluate 4\n"
      "at 0.3 " +
      MainMessage(R"({"request":{"rid":5,"cmd":"clipboard-read"}})") +
      "\n"
      "wait webview.evaluate 5\n"
      "at 0.3 close-window\n";
  RunResult run = sandbox.Run({.arguments = {driver::LaunchLink(kTokenA)}, .script = script});
  ExpectTerminatedThroughDelegate(run);
  std::vector<std::string> replies = Replies(run.trace);
  ASSERT_EQ(replies.size(), 5u) << run.Describe();
  EXPECT_EQ(replies[3], R"({"rid":4})");
  // Read back, the pasteboard gives the received file: a file manager pastes the file.
  EXPECT_EQ(replies[4], R"({"rid":5,"files":[{"id":1,"name":"bildschirm.png","size":)" + size +
                            R"(,"remoteId":1}],"remote":true})");

  auto sessions = SessionFolders(sandbox.home());
  ASSERT_EQ(sessions.size(), 1u) << run.Describe();
  const std::string file = CacheRoot(sandbox.home()) + "/" + sessions[0] + "/1/bildschirm.png";
  // One item with two representations: the file's URL and the picture's PNG.
  const Json& items = run.trace.First("pasteboard.final")->data["items"];
  ASSERT_EQ(items.items().size(), 1u) << items.dump();
  EXPECT_EQ(items[0]["url"].string(), "file://" + file);
  auto pasted = tv::base64::Decode(items[0]["data"]["public.png"].string());
  ASSERT_TRUE(pasted) << items.dump();
  EXPECT_EQ(pictures::Decode(*pasted), drawn);
}

}  // namespace
}  // namespace simmac::scenarios
