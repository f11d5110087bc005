/*
 * Sets HOME for the length of a scope and checks the cache and movie folders derived from it, or
 * the error when there is nothing to derive them from.
 */
#include "viewer/mac/user_folders.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "support/scoped_env.h"
#include "support/status_matchers.h"

namespace tv::viewer::mac {
namespace {

TEST(HomeSetting, CachesAndMoviesLieInTheHomeFolder) {
  // A trailing slash must not lead to a double one in the result.
  for (const char* home : {"/Users/demo", "/Users/demo/"}) {
    test::ScopedEnv setting("HOME", home);
    EXPECT_EQ(UserCacheFolder().value(), "/Users/demo/Library/Caches") << home;
    EXPECT_EQ(UserMoviesFolder().value(), "/Users/demo/Movies") << home;
  }
}

TEST(HomeSetting, NoHomeNoFolders) {
  // A missing and an empty HOME end in the same error.
  for (const std::optional<std::string>& none : {std::optional<std::string>(), std::optional<std::string>("")}) {
    test::ScopedEnv setting("HOME", none);
    EXPECT_THAT(UserCacheFolder(), test::ErrorText("$HOME is not defined"));
    EXPECT_THAT(UserMoviesFolder(), test::ErrorText("$HOME is not defined"));
  }
}

}  // namespace
}  // namespace tv::viewer::mac
