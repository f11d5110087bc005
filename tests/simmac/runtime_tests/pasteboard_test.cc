// The stand-in general pasteboard: text and URL items, the file-URLs-only reading option, and the
// main-thread rule of AppKit.

#include <functional>
#include <string>
#include <thread>

#include "foundation/foundation.h"
#include "foundation/scenario.h"
#include "runtime/simmac.h"
#include "runtime/trace.h"
#include "runtime_tests/frameworks.h"

namespace {

using simmac::Send;

// The general pasteboard is one object shared by the whole process, so each test clears it before
// and after itself and works inside its own autorelease pool.
class Pasteboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Loading comes first, since the class lookup below needs the registered NSPasteboard. The
    // pool follows before any object is asked for.
    simmac::testing::LoadFrameworks();
    pool_ = objc_autoreleasePoolPush();
    board_ = Send<id>(objc_getClass("NSPasteboard"), "generalPasteboard");
    Send<NSInteger>(board_, "clearContents");
  }
  void TearDown() override {
    // The clearing message is still sent inside the pool, which is popped last.
    Send<NSInteger>(board_, "clearContents");
    objc_autoreleasePoolPop(pool_);
  }

  static id str(const char* text) { return simmac::NewString(text); }
  // Asks for NSURL objects only, so a text item is left out in both modes. The flag decides
  // whether web addresses are left out too.
  id readURLs(bool fileURLsOnly) {
    id options = Send<id>(objc_getClass("NSDictionary"), "dictionaryWithObject:forKey:",
                          Send<id>(objc_getClass("NSNumber"), "numberWithBool:", BOOL{fileURLsOnly}),
                          str("NSPasteboardURLReadingFileURLsOnlyKey"));
    id classes = Send<id>(objc_getClass("NSArray"), "arrayWithObject:", objc_getClass("NSURL"));
    return Send<id>(board_, "readObjectsForClasses:options:", classes, options);
  }
  // Keeps the order of the array. A nil array gives an empty vector, because a message to nil
  // answers a count of zero.
  std::vector<std::string> paths(id urls) {
    std::vector<std::string> out;
    for (NSUInteger i = 0; i < Send<NSUInteger>(urls, "count"); ++i) {
      out.push_back(simmac::TextOf(Send<id>(Send<id>(urls, "objectAtIndex:", i), "absoluteString")));
    }
    return out;
  }
  // Puts all objects on the pasteboard in one call. The assertion ends only this helper when it
  // fails; the calling test goes on with its own checks.
  void write(const std::vector<id>& objects) {
    id array = Send<id>(objc_getClass("NSMutableArray"), "array");
    for (id obj : objects) Send<void>(array, "addObject:", obj);
    ASSERT_TRUE(Send<BOOL>(board_, "writeObjects:", array));
  }

  id board_ = nullptr;

 private:
  // The token from the push, which the matching pop needs.
  void* pool_ = nullptr;
};

TEST_F(Pasteboard, TextAndFileURLsWithTheReadingOption) {
  id fileURL = Send<id>(objc_getClass("NSURL"), "fileURLWithPath:", str("/tmp/a.txt"));
  id webURL = Send<id>(objc_getClass("NSURL"), "URLWithString:", str("https://example.com/"));
  // Three items in one write: a file URL, a web URL and a text. The text is found although it is
  // the last, and the two readings below differ just in the web URL.
  write({fileURL, webURL, str("some text")});
  EXPECT_EQ(simmac::TextOf(Send<id>(board_, "stringForType:", str("public.utf8-plain-text"))), "some text");
  EXPECT_EQ(Send<id>(board_, "stringForType:", str("public.html")), nullptr);
  EXPECT_EQ(paths(readURLs(true)), (std::vector<std::string>{"file:///tmp/a.txt"}));
  EXPECT_EQ(paths(readURLs(false)), (std::vector<std::string>{"file:///tmp/a.txt", "https://example.com/"}));

  // Clearing has to remove text and URLs alike; the reading then gives an empty array.
  Send<NSInteger>(board_, "clearContents");
  EXPECT_EQ(Send<id>(board_, "stringForType:", str("public.utf8-plain-text")), nullptr);
  EXPECT_EQ(Send<NSUInteger>(readURLs(true), "count"), 0u);
}

// A number is an object that the pasteboard does not accept, and writeObjects: reports this by its
// result instead of aborting.
TEST_F(Pasteboard, ObjectsThatCannotBeWrittenMakeTheWriteFail) {
  id array = Send<id>(objc_getClass("NSArray"),
                      "arrayWithObject:", Send<id>(objc_getClass("NSNumber"), "numberWithBool:", BOOL{1}));
  EXPECT_FALSE(Send<BOOL>(board_, "writeObjects:", array));
}

using PasteboardDeathTest = Pasteboard;

TEST_F(PasteboardDeathTest, EveryCallOffTheMainThreadAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    const char* method;
    std::function<void(id)> call;
  };
  // Each case pairs the method name, escaped for a regular expression, with a call. The board is
  // fetched on the main thread and passed in, so that the abort comes from the method under test
  // and not from generalPasteboard.
  const Case cases[] = {
      {"\\+\\[NSPasteboard generalPasteboard\\]",
       [](id) { Send<id>(objc_getClass("NSPasteboard"), "generalPasteboard"); }},
      {"-\\[NSPasteboard stringForType:\\]",
       [](id board) { Send<id>(board, "stringForType:", simmac::NewString("public.utf8-plain-text")); }},
      {"-\\[NSPasteboard readObjectsForClasses:options:\\]",
       [](id board) {
         // Nil arguments are enough, since the expected message is the one about the thread.
         Send<id>(board, "readObjectsForClasses:options:", static_cast<id>(nullptr), static_cast<id>(nullptr));
       }},
      {"-\\[NSPasteboard clearContents\\]", [](id board) { Send<NSInteger>(board, "clearContents"); }},
      {"-\\[NSPasteboard writeObjects:\\]",
       [](id board) { Send<BOOL>(board, "writeObjects:", static_cast<id>(nullptr)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    id board = board_;
    // The block runs in the child process only. If the call returned normally, the thread would be
    // joined, the child would live on and the case would fail.
    EXPECT_DEATH(
        {
          std::thread other([&] {
            // Pools belong to a thread, so the new thread needs one of its own.
            void* pool = objc_autoreleasePoolPush();
            c.call(board);
            objc_autoreleasePoolPop(pool);
          });
          other.join();
        },
        std::string(c.method) + " must be used from the main thread only");
  }
}

}  // namespace
