/*
 * Starts the viewer with a loader that refuses frameworks, so that start-up fails on purpose.
 * run() is checked for the error it returns and the order of its loads, Main() for turning the
 * same kind of error into an osascript dialog and exit status 1.
 */
#include "viewer/mac/startup.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "failing_loader.h"
#include "fake_programs.h"
#include "viewer/app.h"
#include "viewer/mac/entry.h"

namespace tv::viewer::mac {
namespace {

using namespace testing;

// Writable arrays, because argv holds char pointers that are not const; the list ends in a null
// pointer that the count of 2 leaves out.
char program[] = "tarvelinde-viewer";
char link[] = "tarvelinde-viewer:abc";
char* arguments[] = {program, link, nullptr};

TEST(Run, AFrameworkThatCannotBeLoadedEndsStartUpWithTheLoadersText) {
  struct Case {
    const char* refused;
    std::vector<std::string> loads;
  };
  // AppKit is loaded first: refusing it leaves one load, refusing WebKit leaves two.
  for (const Case& c : {Case{kAppKitPath, {kAppKitPath}}, Case{kWebKitPath, {kAppKitPath, kWebKitPath}}}) {
    FailingLoader loader(std::map<std::string, std::string>{{c.refused, "image not found"}});
    auto ran = run(2, arguments, loader);
    ASSERT_FALSE(ran);
    EXPECT_EQ(ran.error().text(), "macOS-Framework konnte nicht geladen werden: image not found");
    ASSERT_NE(ran.error().cause(), nullptr);
    EXPECT_EQ(ran.error().cause()->text(), "image not found");
    EXPECT_EQ(loader.loads, c.loads);
    for (int mode : loader.modes) EXPECT_EQ(mode, platform::mac::LazyGlobalMode());
  }
}

TEST(Main, ShowsAStartUpFailureInAStopDialogAndGivesStatusOne) {
  FakePrograms programs({"osascript"});
  FailingLoader loader(std::map<std::string, std::string>{{"*", "no frameworks here"}});
  EXPECT_EQ(Main(2, arguments, loader), 1);
  // Read without waiting, so the dialog program must have written its record by the time Main
  // returns.
  auto calls = programs.calls("osascript");
  ASSERT_EQ(calls.size(), 1u);
  const auto& args = calls[0];
  const std::string text = "macOS-Framework konnte nicht geladen werden: no frameworks here";
  EXPECT_NE(std::find(args.begin(), args.end(), text), args.end());
  EXPECT_NE(std::find(args.begin(), args.end(), std::string(kDialogTitle)), args.end());
  ASSERT_GE(args.size(), 2u);
  EXPECT_NE(args[1].find("stop"), std::string::npos) << args[1];
}

}  // namespace
}  // namespace tv::viewer::mac
