/*
 * Checks the lexical path functions with tables of inputs and expected results. The tests create
 * none of these paths, so the answers depend on the text alone. Join's results come out in the
 * normal form that Clean gives.
 */
#include "base/path.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tv::path {
namespace {

struct Case {
  std::string_view in;
  std::string_view out;
};

// Each table holds the answers of the reference implementation of these lexical operations.

TEST(Path, Clean) {
  // A ".." removes the element before it, is dropped at the root, and is kept where a relative
  // path has nothing left: "a/b/c/../../../.." loses three elements and keeps one "..". Names such
  // as "..." or "b.." are ordinary.
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"..", ".."},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"a/..", "."},
      {"a/../..", ".."},
      {"../a/../b", "../b"},
      {"a//b", "a/b"},
      {"a/./b", "a/b"},
      {"./a", "a"},
      {"a/", "a"},
      {"/a/b/../../..", "/"},
      {"abc/def/../../..", ".."},
      {"../../a", "../../a"},
      {"a/b/c/../../../..", ".."},
      {"/./", "/"},
      {"...", "..."},
      {"a/.../b", "a/.../b"},
      {".a/..b", ".a/..b"},
      {"a/../../b/../c", "../c"},
      {"//a//b//", "/a/b"},
      {"../..", "../.."},
      {"a/b/..", "a"},
      {"/a/..", "/"},
      {"./../.", ".."},
      {"..a/b", "..a/b"},
      {"a/b../c", "a/b../c"},
      {"/../../x/./y/", "/x/y"},
  };
  for (const auto& c : cases) EXPECT_EQ(Clean(c.in), c.out) << c.in;
}

// Empty parts are skipped and the rest joined and cleaned, so "a" and "../.." give "a/../.." and
// then "..". With no part left the result is "", not the "." that Clean gives for empty text.
TEST(Path, Join) {
  EXPECT_EQ(Join({}), "");
  EXPECT_EQ(Join({""}), "");
  EXPECT_EQ(Join({"", ""}), "");
  EXPECT_EQ(Join({"a", "b"}), "a/b");
  EXPECT_EQ(Join({"a", "", "b"}), "a/b");
  EXPECT_EQ(Join({"", "a"}), "a");
  EXPECT_EQ(Join({"a", ""}), "a");
  EXPECT_EQ(Join({"/", "a"}), "/a");
  EXPECT_EQ(Join({"a/", "/b"}), "a/b");
  EXPECT_EQ(Join({"a", "../.."}), "..");
  EXPECT_EQ(Join({"", "/"}), "/");
  EXPECT_EQ(Join({"/a", "../../b"}), "/b");
  EXPECT_EQ(Join({".", "."}), ".");
}

TEST(Path, BaseAndExt) {
  const Case bases[] = {
      {"", "."},    {"/", "/"}, {"//", "/"},  {"a", "a"},     {"a/", "a"},      {"/a/b", "b"},
      {"a//", "a"}, {".", "."}, {"..", ".."}, {"/a/b/", "b"}, {"a/b.c", "b.c"},
  };
  for (const auto& c : bases) EXPECT_EQ(Base(c.in), c.out) << c.in;
  // Only the last element counts: in "a/b.c/d" the dot lies before the final slash, so there is no
  // extension.
  const Case exts[] = {
      {"", ""},        {"a", ""},     {"a.b", ".b"}, {"a.b.c", ".c"}, {".a", ".a"},        {"a.", "."},
      {"a/b.c/d", ""}, {"a.b/c", ""}, {"/", ""},     {"a/.b", ".b"},  {"a.tar.gz", ".gz"},
  };
  for (const auto& c : exts) EXPECT_EQ(Ext(c.in), c.out) << c.in;
}

TEST(Path, Rel) {
  struct RelCase {
    std::string_view base, target;
    bool ok;
    std::string_view result;  // the path, or the error text
  };
  // Whole elements are compared, so "/a/b" and "/a/bc" share only "/a" and give "../bc". From ".."
  // to "a" there is no answer, because the name of the folder to come back down through is
  // unknown.
  const RelCase cases[] = {
      {"a/b", "a/b/c", true, "c"},
      {"a/b/c", "a/b", true, ".."},
      {"/a", "/b/c", true, "../b/c"},
      {"a", "/a", false, "Rel: can't make /a relative to a"},
      {"/a", "a", false, "Rel: can't make a relative to /a"},
      {"..", "a", false, "Rel: can't make a relative to .."},
      {"a", "..", true, "../.."},
      {"a/b", "a/b", true, "."},
      {".", "a", true, "a"},
      {"a", ".", true, "../."},
      {"", "", true, "."},
      {"/", "/a", true, "a"},
      {"/a", "/", true, ".."},
      {"../a", "../b", true, "../b"},
      {"../a", "b", false, "Rel: can't make b relative to ../a"},
      {"a/b/../c", "a/c/d", true, "d"},
      {"/a/b", "/a/bc", true, "../bc"},
      {"ab", "a", true, "../a"},
      {"a/..", "..", true, ".."},
      {"/a/b/c", "/x/y", true, "../../../x/y"},
      {"a/b", "c/d/e", true, "../../c/d/e"},
      {"../..", "..", false, "Rel: can't make .. relative to ../.."},
      {"..", "../..", true, ".."},
      {"/", "/", true, "."},
      {"a", "a/../b", true, "../b"},
  };
  for (const auto& c : cases) {
    const auto got = Rel(c.base, c.target);
    ASSERT_EQ(got.has_value(), c.ok) << c.base << " " << c.target;
    // The ASSERT before this ends the test on a mismatch, so value and error are each read only
    // when present.
    EXPECT_EQ(c.ok ? *got : got.error().text(), c.result) << c.base << " " << c.target;
  }
}

}  // namespace
}  // namespace tv::path
