#include "viewer/linux/navigation_filter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <webkit/webkit.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"
#include "viewer/linux/compile_filter.h"
#include "viewer/linux/navigation_filter_rules.h"

namespace tv::viewer::linux_shell {
namespace {

using ::testing::MatchesRegex;
using tv::test::ErrorText;
using tv::test::IsOk;
using tv::test::ReadFile;
using tv::test::ScopedEnv;
using tv::test::TempDir;

constexpr const char* kOtherRules = R"([{"trigger":{"url-filter":"nichts-blockiert"},"action":{"type":"block"}}])";

// Whether some file of the folder holds text (the engine keeps a filter's source with it).
bool folderHolds(const std::string& folder, const std::string& text) {
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && ReadFile(entry.path()).find(text) != std::string::npos) return true;
  }
  return false;
}

TEST(NavigationFilter, AStoredFilterOfOtherRulesIsReplacedInAnOwnerOnlyFolder) {
  TempDir cache("tv-cache");
  ScopedEnv xdg("XDG_CACHE_HOME", cache.path());
  const std::string folder = cache / "Tarvelinde/ContentFilter";
  std::filesystem::create_directories(folder);
  ::chmod(folder.c_str(), 0755);
  ASSERT_EQ(test::CompileFilter(folder, kNavigationFilterIdentifier, kOtherRules), "");
  ASSERT_TRUE(folderHolds(folder, "nichts-blockiert"));

  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  EXPECT_THAT(InstallNavigationFilter(manager), IsOk());
  g_object_unref(manager);

  auto rules = NavigationFilterRules(TV_PORTAL_ORIGIN);
  ASSERT_TRUE(rules.has_value());
  EXPECT_TRUE(folderHolds(folder, *rules));
  EXPECT_FALSE(folderHolds(folder, "nichts-blockiert"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A file, or a link to a folder elsewhere, where the store belongs: the engine is not let near it.
TEST(NavigationFilter, AStoreFolderTakenByAFileOrALinkIsTheError) {
  for (const bool link : {false, true}) {
    TempDir cache("tv-cache");
    ScopedEnv xdg("XDG_CACHE_HOME", cache.path());
    std::filesystem::create_directories(cache / "Tarvelinde");
    std::filesystem::create_directories(cache / "anderswo");
    if (link) {
      std::filesystem::create_directory_symlink(cache / "anderswo", cache / "Tarvelinde/ContentFilter");
    } else {
      tv::test::WriteFile(cache / "Tarvelinde/ContentFilter", "");
    }
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    EXPECT_THAT(InstallNavigationFilter(manager), ErrorText(MatchesRegex("mkdir .*/ContentFilter: Not a directory")))
        << (link ? "link" : "file");
    g_object_unref(manager);
    EXPECT_TRUE(std::filesystem::is_empty(cache / "anderswo"));
  }
}

}  // namespace
}  // namespace tv::viewer::linux_shell
