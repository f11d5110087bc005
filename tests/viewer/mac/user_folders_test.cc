#include "viewer/mac/user_folders.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

namespace tv::viewer::mac {
namespace {

class HomeSetting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* home = getenv("HOME")) old = home;
  }
  void TearDown() override {
    if (old) setenv("HOME", old->c_str(), 1); else unsetenv("HOME");
  }
  std::optional<std::string> old;
};

TEST_F(HomeSetting, CachesAndMoviesLieInTheHomeFolder) {
  for (const char* home : {"/Users/demo", "/Users/demo/"}) {
    setenv("HOME", home, 1);
    EXPECT_EQ(UserCacheFolder().value(), "/Users/demo/Library/Caches") << home;
    EXPECT_EQ(UserMoviesFolder().value(), "/Users/demo/Movies") << home;
  }
}

TEST_F(HomeSetting, NoHomeNoFolders) {
  for (bool empty : {false, true}) {
    if (empty) setenv("HOME", "", 1); else unsetenv("HOME");
    EXPECT_EQ(UserCacheFolder().error().text(), "$HOME is not defined");
    EXPECT_EQ(UserMoviesFolder().error().text(), "$HOME is not defined");
  }
}

}  // namespace
}  // namespace tv::viewer::mac
