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

}  // namespace
}  // namespace tv::connector
