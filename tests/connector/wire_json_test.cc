/*
 * Pins the JSON text written for responses and the rules for decoding requests. Responses are
 * compared character by character, so member order, omitted empty members and escapes all count;
 * requests are compared as whole records or expected to be refused.
 */
#include "connector/wire_json.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

namespace tv::connector {
namespace {

// A remote id of 0 stands for none and is left out of the JSON.
Offer MakeOffer(uint32_t id, std::string name, int64_t size, uint32_t remote_id = 0) {
  Offer offer;
  offer.ID = id;
  offer.Name = std::move(name);
  offer.Size = size;
  offer.RemoteID = remote_id;
  return offer;
}

TEST(ResponseJson, MemberOrderAndOmission) {
  Response bare;
  Response busy;
  busy.RID = 7;
  busy.Error = "Lokaler Viewer ist ausgelastet";
  Response read;
  read.RID = 4294967295;
  read.Data = "QUJD";
  Response offers;
  offers.RID = 3;
  offers.Files = {MakeOffer(1, "a.txt", 0), MakeOffer(2, "</script>", INT64_MAX, 5)};
  offers.Remote = true;
  Response full;
  full.RID = 1;
  full.Error = "x";
  full.Files = {MakeOffer(0, "", 0)};
  full.Data = "d";
  full.Text = "Zeile\u2028zwei\n\"</script>\"";
  full.Remote = true;
  // A read's bytes are written as the base64 of data, in data's place.
  Response block;
  block.RID = 2;
  // The explicit length of 7 keeps the zero byte in the middle, where a plain literal would end.
  block.Block = std::string("\xfb\xff\x00<>&\n", 7);
  block.Text = "t";
  // As the reference encoder writes the same records.
  const std::pair<const Response*, const char*> cases[] = {
      {&bare, R"({"rid":0})"},
      {&busy, R"({"rid":7,"error":"Lokaler Viewer ist ausgelastet"})"},
      {&read, R"({"rid":4294967295,"data":"QUJD"})"},
      {&block, R"({"rid":2,"data":"+/8APD4mCg==","text":"t"})"},
      {&offers,
       R"({"rid":3,"files":[{"id":1,"name":"a.txt","size":0},{"id":2,"name":"\u003c/script\u003e","size":9223372036854775807,"remoteId":5}],"remote":true})"},
      {&full,
       R"({"rid":1,"error":"x","files":[{"id":0,"name":"","size":0}],"data":"d","text":"Zeile\u2028zwei\n\"\u003c/script\u003e\"","remote":true})"},
  };
  // Both entry points must give the same text, and the leading bracket shows that appending keeps
  // what the string already held.
  for (const auto& [response, json] : cases) {
    EXPECT_EQ(ResponseJson(*response), json);
    std::string appended = "[";
    AppendResponseJson(*response, appended);
    EXPECT_EQ(appended, std::string("[") + json);
  }
}

TEST(DecodeRequest, TopLevelRecord) {
  // A negative zero offset reads as 0, and the unknown member x is skipped along with its nested
  // value.
  const auto chunk =
      DecodeRequest(R"( {"rid":9,"cmd":"chunk","id":3,"offset":-0,"data":"QUJD","ids":[1,2],"x":[{}]} )");
  ASSERT_TRUE(chunk);
  Request expected;
  expected.RID = 9;
  expected.Cmd = "chunk";
  expected.ID = 3;
  expected.Data = "QUJD";
  expected.IDs = {1, 2};
  EXPECT_EQ(*chunk, expected);
  EXPECT_EQ(DecodeRequest("null"), Request{});
  // 4294967296 is one past the 32-bit range and 9223372036854775808 one past the signed 64-bit
  // range. 1.0 is refused although it is whole, and so is a second record after the first.
  for (const char* bad : {"", "[]", R"({"rid":-1})", R"({"rid":4294967296})", R"({"cmd":5})", R"({"id":1.0})",
                          R"({"ids":[1]} {})", R"({"length":9223372036854775808})"}) {
    EXPECT_FALSE(DecodeRequest(bad)) << bad;
  }
}

}  // namespace
}  // namespace tv::connector
