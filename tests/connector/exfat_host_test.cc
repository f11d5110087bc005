// A whole session on an exFAT volume: no no-replace rename, no hard links, letter case ignored.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "connector/host_fixture.h"
#include "files/exfat_volume.h"

namespace tv::connector {
namespace {

using test::List;
using test::MemoryClipboard;
using test::ReadFile;
using test::TempDir;
using testing_support::Cmd;

// Runs begin, chunk, finish, clipboard-write and Close with the cache on the mounted volume.
// Locals are destroyed in reverse order, so host goes before volume and volume before tmp.
TEST(HostOnExfat, FinishedFilesAreCommittedAndRetained) {
  TempDir tmp;
  const std::string mountPoint = tmp / "volume";
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);
  std::string whyNot;
  auto volume = files::testing::ExfatVolume::Mount(tmp / "exfat.img", mountPoint, whyNot);
  if (!volume) GTEST_SKIP() << whyNot;

  auto clipboard = std::make_shared<MemoryClipboard>();
  Host host;
  host.Clipboard = clipboard;
  host.Drag = [](const std::vector<std::string>&) { return Ok(); };
  host.CacheRoot = mountPoint + "/cache";
  ASSERT_TRUE(host.Start());
  const std::string dir = host.SessionDir();
  // Sends the content as one chunk at offset 0, so it must fit in a single block. Stops at the
  // first failing step and returns that step's command with its error, or an empty string.
  auto send = [&](uint32_t id, const std::string& name, const std::string& content) {
    Request begin = Cmd("begin", id);
    begin.Name = name;
    begin.Size = static_cast<int64_t>(content.size());
    Request chunk = Cmd("chunk", id);
    chunk.Data = base64::Encode(content);
    for (const auto& step : {begin, chunk, Cmd("finish", id)}) {
      if (auto error = host.Handle(step).Error; !error.empty()) return step.Cmd + ": " + error;
    }
    return std::string();
  };
  EXPECT_EQ(send(1, "Bericht.txt", "eins"), "");
  // The same name under another id does not collide, because each transfer has its own folder
  // named after its id.
  EXPECT_EQ(send(2, "Bericht.txt", "zwei"), "");
  EXPECT_EQ(ReadFile(dir + "/1/Bericht.txt"), "eins");
  EXPECT_EQ(ReadFile(dir + "/2/Bericht.txt"), "zwei");
  Request write = Cmd("clipboard-write");
  write.IDs = {1, 2};
  EXPECT_EQ(host.Handle(write).Error, "");
  EXPECT_EQ(clipboard->files, (std::vector<std::string>{dir + "/1/Bericht.txt", dir + "/2/Bericht.txt"}));
  host.Close();
  // Both folders outlive Close because the clipboard-write above accepted their files.
  EXPECT_EQ(List(dir), (std::vector<std::string>{"1", "2"}));
}

}  // namespace
}  // namespace tv::connector
