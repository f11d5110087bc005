#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
  EXPECT_EQ(MatchKey("r_d",
                     "r\x7f"
                     "d"),
            KeyMatch::kNone);  // '_' and DEL differ only in bit 5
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

// A plain string is handed out as a view; anything else is left for ReadString, untouched.
TEST(Reader, PlainStringsAsViews) {
  struct Case {
    std::string text;
    bool plain;
    std::string value;  // what ReadString gives
  };
  const Case cases[] = {
      {R"( "QUJD" )", true, "QUJD"},
      {R"("")", true, ""},
      {R"("QU\u004aD")", false, "QUJD"},
      {R"("a\nb")", false, "a\nb"},
      {"\"\xc3\xa4\"", false, "\xc3\xa4"},
      {"\"\xff\"", false, "\xef\xbf\xbd"},
      {R"(5)", false, ""},
      {R"(null)", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    std::string_view view;
    size_t offered = 0;
    const bool plain = reader.ReadPlainString(view, [&](std::string_view rest) {
      offered = rest.size();
      return size_t{0};
    });
    EXPECT_EQ(plain, c.plain);
    EXPECT_TRUE(reader.ok());
    if (plain) {
      EXPECT_EQ(view, c.value);
      EXPECT_GT(offered, c.value.size());
    } else if (reader.Peek() == Type::kString) {
      std::string value;
      EXPECT_TRUE(reader.ReadString(value));
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_TRUE(reader.Skip());
    }
    EXPECT_TRUE(reader.End());
  }
  // Bytes vouched for are not looked at again; the rest still is, and a string must still end.
  Reader vouched(R"("ab\"cd" x)");
  std::string_view view;
  EXPECT_TRUE(vouched.ReadPlainString(view, [](std::string_view) { return size_t{4}; }));
  EXPECT_EQ(view, R"(ab\"cd)");
  Reader unfinished(R"("abcd)");
  EXPECT_FALSE(unfinished.ReadPlainString(view, [](std::string_view rest) { return rest.size(); }));
}

// Members read alike whether their key takes the short way (plain and short, right after the comma
// and followed by the colon) or the full one.
TEST(Reader, MemberKeysOnEitherWay) {
  struct Case {
    std::string text;
    std::vector<std::string> keys;  // as read, up to the fault
    bool valid;
  };
  const std::string k15(15, 'k'), k16(16, 'k'), k17(17, 'k');
  const Case cases[] = {
      {R"({"a":1,"bb":{"c":2},"ddd":[3]})", {"a", "bb", "ddd"}, true},
      {"{\"" + k15 + "\":1,\"" + k16 + "\":2,\"" + k17 + "\":3}", {k15, k16, k17}, true},
      {R"({ "a" : 1 , "b":2 })", {"a", "b"}, true},
      {R"({"a\"b":1,"c\u0064":2,"\u00e9":3})", {"a\"b", "cd", "\xc3\xa9"}, true},
      {R"({"":1})", {""}, true},
      {R"({})", {}, true},
      {R"({"a":1"b":2})", {"a"}, false},
      {R"({,"a":1})", {}, false},
      {R"({"a":1,})", {"a"}, false},
      {R"({"a":1,,"b":2})", {"a"}, false},
      {R"({"a"1})", {}, false},
      {R"({"a)", {}, false},
      {R"({"a")", {}, false},
      {"{\"a\tb\":1}", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Reader reader(c.text);
    ASSERT_TRUE(reader.BeginObject());
    std::vector<std::string> keys;
    std::string_view key;
    while (reader.NextMember(key)) {
      keys.emplace_back(key);
      if (!reader.Skip()) break;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(reader.End(), c.valid);
  }
}

}  // namespace
}  // namespace tv::json
