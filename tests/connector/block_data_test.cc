// The data of block commands taken straight from the message text must behave exactly as the same
// data handed over as text: same answers, same errors and positions, same bytes on disk.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/json_reader.h"
#include "connector/host_fixture.h"
#include "connector/wire_json.h"

namespace tv::connector {
namespace {

using test::List;
using test::ReadFile;
using testing_support::Cmd;
using testing_support::HostTest;
using testing_support::Pattern;

// The text a JSON string literal (without its quotes) reads as.
std::string TextOf(const std::string& literal) {
  const std::string quoted = "\"" + literal + "\"";
  json::Reader reader(quoted);
  std::string text;
  EXPECT_TRUE(reader.ReadString(text) && reader.End()) << literal;
  return text;
}

Request FromMessage(const std::string& cmd, uint32_t id, int64_t offset, const std::string& literal) {
  const std::string message = R"({"cmd":")" + cmd + R"(","id":)" + std::to_string(id) + R"(,"offset":)" +
                              std::to_string(offset) + R"(,"data":")" + literal + "\"}";
  auto request = DecodeRequest(message);
  EXPECT_TRUE(request) << message.substr(0, 200);
  return request ? *request : Request{};
}

// Data as it may appear inside the message: plain, escaped, with bytes beyond ASCII, malformed.
std::vector<std::string> Literals() {
  const std::string full = base64::Encode(Pattern(65536, 3));
  return {
      full,                                  // the largest block
      base64::Encode("ABC"),                 // no padding
      "QUI=",                                // one '=', no stray bits
      "QUJ=",                                // stray bits after the last byte: decodes, but not back
      "QR==",                                // likewise with two '='
      "QUJD!A==",                            // illegal character
      "QUI",                                 // padding missing
      "QUI=QUI=",                            // data after the padding
      "=",
      "",                                    // an empty block
      std::string(87384, 'A'),               // decodes to more than a block
      std::string(87385, 'A'),               // too long to be decoded at all
      std::string(87385, '!'),
      "\\r\\nQUJD\\n",                        // line breaks, escaped as JSON must
      "QU\\u004aD",                          // an escaped alphabet character
      "QUJ\\/",                              // an escaped '/'
      "QUJD\xc3\xa4",                        // a character beyond ASCII
      "QUJD\xff",                            // invalid UTF-8 reads as U+FFFD
      full.substr(0, 40000) + "\\n" + full.substr(40000),
  };
}

TEST(DecodeRequest, BlockDataKeepsItsText) {
  for (const std::string& literal : Literals()) {
    const std::string text = TextOf(literal);
    const Request request = FromMessage("chunk", 1, 0, literal);
    SCOPED_TRACE(literal.substr(0, 40));
    EXPECT_EQ(request.DataText(), text);
    // Decoded at once exactly when the text is plain, short enough, well-formed and given back.
    auto decoded = base64::Decode(text);
    const bool straight = literal == text && !text.empty() && text.size() <= kMaxEncodedBlock && decoded &&
                          base64::Encode(*decoded) == text;
    EXPECT_EQ(!request.Block.empty(), straight);
    if (straight) {
      EXPECT_EQ(request.Block, *decoded);
      EXPECT_EQ(request.Data, "");
    } else {
      EXPECT_EQ(request.Data, text);
    }
  }
}

TEST(DecodeRequest, LaterDataMembersWin) {
  auto plainThenEscaped = DecodeRequest(R"({"data":"QUJD","data":"R\u0045Y="})");
  ASSERT_TRUE(plainThenEscaped);
  EXPECT_EQ(plainThenEscaped->Block, "");
  EXPECT_EQ(plainThenEscaped->Data, "REY=");
  auto escapedThenPlain = DecodeRequest(R"({"data":"R\u0045Y=","Data":"QUJD"})");
  ASSERT_TRUE(escapedThenPlain);
  EXPECT_EQ(escapedThenPlain->Block, "ABC");
  EXPECT_EQ(escapedThenPlain->Data, "");
  auto thenNull = DecodeRequest(R"({"data":"QUJD","data":null})");
  ASSERT_TRUE(thenNull);
  EXPECT_EQ(thenNull->Block, "ABC");
  EXPECT_EQ(DecodeRequest(R"({"data":"QUJD","data":5})"), std::nullopt);
  EXPECT_EQ(DecodeRequest(R"({"data":"QUJD)"), std::nullopt);
}

// One transfer gets every block as text, another the same blocks from message texts; both must
// answer alike, refuse a wrong offset alike whatever the data, and end with the same bytes. The
// same for file transfers and for recordings.
TEST_F(HostTest, BlocksFromMessageTextsMatchBlocksFromTexts) {
  struct kind {
    std::string block;
    std::string wrongOffset;  // the answer to a block at the wrong offset
    uint32_t byText, byMessage;
    std::function<void()> begin;
    std::function<void()> end;
    std::function<std::string(uint32_t)> bytes;
  };
  std::map<uint32_t, std::string> recorded;
  const auto receivedFile = [&](uint32_t id) {
    const std::vector<std::string> files = List(dir + "/" + std::to_string(id));
    EXPECT_EQ(files.size(), 1u) << id;
    return files.empty() ? std::string() : ReadFile(dir + "/" + std::to_string(id) + "/" + files[0]);
  };
  const kind kinds[] = {
      {"chunk", "Ungültiger Connector-Dateiblock", 1, 2,
       [&] {
         ASSERT_EQ(Begin(1, "text", int64_t{1} << 30), "");
         ASSERT_EQ(Begin(2, "message", int64_t{1} << 30), "");
       },
       [] {}, receivedFile},
      {"record-chunk", "Ungültiger Aufzeichnungsblock", 3, 4,
       [&] {
         for (uint32_t id : {3u, 4u}) {
           Request begin = Cmd("record-begin", id);
           begin.Name = std::to_string(id) + ".webm";
           recorded[id] = Do(begin).Text;
           ASSERT_FALSE(recorded[id].empty());
         }
       },
       [&] {
         EXPECT_EQ(Do(Cmd("record-end", 3)).Error, "");
         EXPECT_EQ(Do(Cmd("record-end", 4)).Error, "");
       },
       [&](uint32_t id) { return ReadFile(recorded[id]); }},
  };
  for (const kind& k : kinds) {
    SCOPED_TRACE(k.block);
    k.begin();
    int64_t offset = 0;
    for (const std::string& literal : Literals()) {
      SCOPED_TRACE(literal.substr(0, 40));
      Request byText = Cmd(k.block, k.byText);
      byText.Offset = offset;
      byText.Data = TextOf(literal);
      const Response expected = Do(byText);
      Request byMessage = FromMessage(k.block, k.byMessage, offset, literal);
      EXPECT_EQ(Do(byMessage).Error, expected.Error);
      if (expected.Error.empty()) offset += static_cast<int64_t>(base64::Decode(byText.Data)->size());
      byMessage.Offset = offset + 1;
      EXPECT_EQ(Do(byMessage).Error, k.wrongOffset);
    }
    k.end();
    const std::string text = k.bytes(k.byText);
    EXPECT_EQ(static_cast<int64_t>(text.size()), offset);
    EXPECT_EQ(k.bytes(k.byMessage), text);
  }
}

}  // namespace
}  // namespace tv::connector
