// Reads of every size through the host, the first one short: the block buffer and the room the
// host keeps between reads must never leak one read's bytes into another's answer.

#include <gtest/gtest.h>

#include "base/base64.h"
#include "connector/host_fixture.h"
#include "connector/wire_json.h"

namespace tv::connector {
namespace {

using test::WriteFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

class ReadBlocksTest : public HostTest {
 protected:
  Response Read(int64_t offset, int64_t length) {
    Request r = Cmd("read", 1);
    r.Offset = offset;
    r.Length = length;
    return Do(r);
  }
};

TEST_F(ReadBlocksTest, EverySizeAfterAShortFirstRead) {
  const std::string content = Pattern(3 * 65536 + 100, 5);
  WriteFile(tmp / "offered.bin", content);
  clipboard->files = {tmp / "offered.bin"};
  ASSERT_EQ(Do(Cmd("clipboard-read")).Files.size(), 1u);

  const Response first = Read(7, 2);
  EXPECT_EQ(first.Block, content.substr(7, 2));
  EXPECT_EQ(ResponseJson(first), R"({"rid":1,"data":")" + base64::Encode(content.substr(7, 2)) + R"("})");

  // Long reads first, then short ones: a shorter answer must not carry a longer one's tail.
  for (int64_t length : {int64_t{65536}, int64_t{65535}, int64_t{65534}, int64_t{65533}, int64_t{4097}, int64_t{96},
                         int64_t{3}, int64_t{1}}) {
    for (int64_t offset : {int64_t{0}, int64_t{1}, int64_t{65536}, int64_t{3 * 65536 + 50}}) {
      const Response r = Read(offset, length);
      const std::string bytes = content.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
      ASSERT_EQ(r.Error, "");
      ASSERT_EQ(r.Block, bytes) << offset << " " << length;
      ASSERT_EQ(ResponseJson(r), R"({"rid":1,"data":")" + base64::Encode(bytes) + R"("})") << offset << " " << length;
    }
  }
}

// A buffer lent to Handle gives its room, never its bytes: not to a failed read, not to another
// command, not to a read at the end of the file.
TEST_F(ReadBlocksTest, ALentRoomCarriesNoBytesIntoAnAnswer) {
  const std::string content = Pattern(65536 + 10, 6);
  WriteFile(tmp / "offered.bin", content);
  clipboard->files = {tmp / "offered.bin"};
  ASSERT_EQ(Do(Cmd("clipboard-read")).Files.size(), 1u);
  struct LentCase {
    const char* what;
    Request request;
    std::string block;
    std::string error;
  };
  auto read = [](uint32_t id, int64_t offset, int64_t length) {
    Request r = Cmd("read", id);
    r.Offset = offset;
    r.Length = length;
    return r;
  };
  const LentCase cases[] = {
      {"whole block", read(1, 0, 65536), content.substr(0, 65536), ""},
      {"short end", read(1, 65530, 100), content.substr(65530), ""},
      {"at the end", read(1, 65536 + 10, 100), "", ""},
      {"unknown file", read(9, 0, 10), "", "Ungültige lokale Dateianforderung"},
      {"too long", read(1, 0, 65537), "", "Ungültige lokale Dateianforderung"},
      {"another command", Cmd("hello"), "", ""},
  };
  for (const auto& c : cases) {
    BlockBuffer room(70000, 'X');
    const char* at = room.data();
    const Response r = host.Handle(c.request, std::move(room));
    EXPECT_EQ(r.Error, c.error) << c.what;
    EXPECT_EQ(r.Block, c.block) << c.what;
    EXPECT_EQ(ResponseJson(r).find("WFhY"), std::string::npos) << c.what << ": the room's bytes were sent";
    if (!c.block.empty()) EXPECT_EQ(r.Block.data(), at) << c.what << ": the lent room is used";
  }
}

}  // namespace
}  // namespace tv::connector
