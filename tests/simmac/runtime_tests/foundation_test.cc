// Foundation's stand-ins answer as the real classes do for what the shell sends them.

#include <string>

#include "foundation/foundation.h"
#include "runtime/simmac.h"
#include "runtime_tests/frameworks.h"

namespace {

using simmac::Send;

// Gives each test loaded frameworks and a pool of its own. The convenience constructors hand out
// autoreleased objects, so the tests use them without releasing them, and none may be used after
// TearDown.
class Foundation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first: the tests find their classes by name.
    simmac::testing::LoadFrameworks();
    pool_ = objc_autoreleasePoolPush();
  }
  void TearDown() override { objc_autoreleasePoolPop(pool_); }

  static id string(const char* text) { return Send<id>(objc_getClass("NSString"), "stringWithUTF8String:", text); }
  static std::string text(id s) {
    const char* chars = Send<const char*>(s, "UTF8String");
    // A std::string cannot be made from a null pointer; the marker makes a missing string differ
    // visibly from an empty one.
    return chars == nullptr ? std::string("<nil>") : std::string(chars);
  }

 private:
  void* pool_ = nullptr;
};

TEST_F(Foundation, StringsKeepTheirUTF8) {
  EXPECT_EQ(text(string("Einf\xC3\xBCgen")), "Einf\xC3\xBCgen");
  EXPECT_EQ(text(string("")), "");
}

TEST_F(Foundation, TextThatIsNotUTF8MakesNoString) {
  // The last entry is split into two literals because a hex escape takes every hex digit that
  // follows, and the final "e" would be read as part of \xDF.
  const char* invalid[] = {
      "\xFF",                 // never a byte of UTF-8
      "abc\x80",              // a continuation byte alone
      "\xC3",                 // a sequence cut short
      "\xC0\xAF",            // overlong "/"
      "\xE0\x80\xAF",        // overlong "/" in three bytes
      "\xED\xA0\x80",        // a surrogate
      "\xF4\x90\x80\x80",    // above U+10FFFF
      ("Gr\xFC\xDF"
       "e"),        // Latin-1, not UTF-8
  };
  for (const char* bytes : invalid) {
    // All entries share one expectation, so the scope names the bytes that failed.
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    EXPECT_EQ(string(bytes), nullptr);
  }
  // Valid text near the limits: U+1F600 in four bytes, the replacement character U+FFFD, the last
  // code point U+10FFFF, and U+0080, the smallest that takes two bytes.
  for (const char* valid : {"\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\xF4\x8F\xBF\xBF", "\xC2\x80"}) {
    EXPECT_EQ(text(string(valid)), valid);
  }
}

TEST_F(Foundation, URLsFromStringsAndFilePaths) {
  Class url = objc_getClass("NSURL");
  id web = Send<id>(url, "URLWithString:", string("https://portal.example.com/viewer/local?t=abc"));
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(text(Send<id>(web, "absoluteString")), "https://portal.example.com/viewer/local?t=abc");
  // The path leaves out the query that the absolute string keeps.
  EXPECT_EQ(text(Send<id>(web, "path")), "/viewer/local");
  // An unescaped space makes the text no URL, and the answer is nil.
  EXPECT_EQ(Send<id>(url, "URLWithString:", string("https://a b/")), nullptr);
  EXPECT_EQ(Send<id>(url, "URLWithString:", nullptr), nullptr);

  id file = Send<id>(url, "fileURLWithPath:", string("/Users/demo/Library/Caches/a b\xC3\xA4.txt"));
  // The file URL escapes the space as %20 and the two bytes of the umlaut as %C3%A4, while its
  // path gives the original text back.
  EXPECT_EQ(text(Send<id>(file, "absoluteString")), "file:///Users/demo/Library/Caches/a%20b%C3%A4.txt");
  EXPECT_EQ(text(Send<id>(file, "path")), "/Users/demo/Library/Caches/a b\xC3\xA4.txt");
  EXPECT_TRUE(Send<BOOL>(file, "isFileURL"));

  id request = Send<id>(objc_getClass("NSURLRequest"), "requestWithURL:", web);
  EXPECT_EQ(Send<id>(request, "URL"), web);
}

TEST_F(Foundation, ArraysDictionariesNumbers) {
  id one = string("one");
  id array = Send<id>(objc_getClass("NSArray"), "arrayWithObject:", one);
  EXPECT_EQ(Send<NSUInteger>(array, "count"), 1u);
  // Send builds the function type from its arguments, so the index needs the exact type; a plain 0
  // would be passed as an int.
  EXPECT_EQ(Send<id>(array, "objectAtIndex:", NSUInteger{0}), one);

  id mutableArray = Send<id>(objc_getClass("NSMutableArray"), "array");
  // The constructor is sent to the mutable subclass and must make an instance of that class, not
  // of NSArray.
  EXPECT_EQ(object_getClass(mutableArray), objc_getClass("NSMutableArray"));
  Send<void>(mutableArray, "addObject:", one);
  Send<void>(mutableArray, "addObject:", array);
  EXPECT_EQ(Send<NSUInteger>(mutableArray, "count"), 2u);
  EXPECT_EQ(Send<id>(mutableArray, "objectAtIndex:", NSUInteger{1}), array);

  id yes = Send<id>(objc_getClass("NSNumber"), "numberWithBool:", BOOL{1});
  EXPECT_TRUE(Send<BOOL>(yes, "boolValue"));
  id dictionary = Send<id>(objc_getClass("NSDictionary"), "dictionaryWithObject:forKey:", yes, string("key"));
  // Keys compare by their text, not by identity.
  EXPECT_EQ(Send<id>(dictionary, "objectForKey:", string("key")), yes);
  EXPECT_EQ(Send<id>(dictionary, "objectForKey:", string("other")), nullptr);
}

TEST_F(Foundation, ConvenienceObjectsAreFreedWithTheirPool) {
  const int64_t live = simmac::Stats().liveObjects;
  void* inner = objc_autoreleasePoolPush();
  string("short-lived");
  Send<id>(objc_getClass("NSArray"), "arrayWithObject:", string("x"));
  // Three objects: the two strings and the array.
  EXPECT_EQ(simmac::Stats().liveObjects, live + 3);
  objc_autoreleasePoolPop(inner);
  EXPECT_EQ(simmac::Stats().liveObjects, live);
}

TEST_F(Foundation, ArrayIndexBeyondBoundsAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  id array = Send<id>(objc_getClass("NSArray"), "arrayWithObject:", string("x"));
  // With one element, index 1 is the first one out of range. The statement runs in a child
  // process, so the array is still usable here for the next check.
  EXPECT_DEATH(Send<id>(array, "objectAtIndex:", NSUInteger{1}), "index 1 beyond bounds");
  // An immutable array has no addObject:.
  EXPECT_DEATH(Send<void>(array, "addObject:", array), "-\\[NSArray addObject:\\]: unrecognized selector");
}

}  // namespace
