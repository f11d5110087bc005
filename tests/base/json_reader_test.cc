#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tv::json {
namespace {

TEST(MatchKey, ExactThenSimpleCaseFolding) {
  EXPECT_EQ(MatchKey("size", "size"), KeyMatch::kExact);
  EXPECT_EQ(MatchKey("SiZe", "size"), KeyMatch::kFolded);
  EXPECT_EQ(MatchKey("\u017Fize", "size"), KeyMatch::kFolded);   // long s
  EXPECT_EQ(MatchKey("\u212Aey", "key"), KeyMatch::kFolded);     // Kelvin sign
  EXPECT_EQ(MatchKey("\u212Aey", "sey"), KeyMatch::kNone);
  EXPECT_EQ(MatchKey("\u017Fize", "kize"), KeyMatch::kNone);
  EXPECT_EQ(MatchKey("siz", "size"), KeyMatch::kNone);
  EXPECT_EQ(MatchKey("sizes", "size"), KeyMatch::kNone);
  EXPECT_EQ(MatchKey("r_d", "r\x7f" "d"), KeyMatch::kNone);  // '_' and DEL differ only in bit 5
  EXPECT_EQ(MatchKey("r@d", "r`d"), KeyMatch::kNone);
  EXPECT_EQ(FindField("ID", {"rid", "id", "ids"}), 1);
  EXPECT_EQ(FindField("Ids", {"rid", "id", "ids"}), 2);
  EXPECT_EQ(FindField("name", {"rid", "id"}), -1);
}

TEST(Reader, ReadsPastSkippedValuesAndKeepsFailing) {
  Reader reader("[ {\"a\":[1,{\"b\":null}],\"c\":\"\\u00e9\"}, -0, \"x\ty\" ]");
  ASSERT_TRUE(reader.BeginArray());
  ASSERT_TRUE(reader.NextElement());
  ASSERT_TRUE(reader.Skip());
  ASSERT_TRUE(reader.NextElement());
  int64_t number = 5;
  EXPECT_TRUE(reader.ReadInt64(number));
  EXPECT_EQ(number, 0);
  ASSERT_TRUE(reader.NextElement());
  std::string text;
  // A raw tab inside a string is no JSON; after that nothing reads.
  EXPECT_FALSE(reader.ReadString(text));
  EXPECT_FALSE(reader.NextElement());
  EXPECT_FALSE(reader.End());
}

}  // namespace
}  // namespace tv::json
