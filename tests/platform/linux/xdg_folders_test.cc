#include "platform/linux/xdg_folders.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/files.h"
#include "support/scoped_env.h"
#include "support/status_matchers.h"
#include "support/temp_dir.h"

namespace tv::platform::linux_desktop {
namespace {

using test::ErrorText;
using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(XdgFolders, CacheAndStateFoldersFromTheBaseDirectorySettingOrTheHomeFolder) {
  struct row {
    std::optional<std::string> home, setting;
    std::string expected;  // "" means the "$HOME is not defined" failure; "~" the base under the home folder
  };
  const row rows[] = {
      {"/home/anna", std::nullopt, "~"},
      {"/home/anna/", std::nullopt, "~"},
      {"/home/anna", "/var/tmp//anna-base/", "/var/tmp/anna-base"},
      // A relative setting is ignored, as the base-directory rules say.
      {"/home/anna", "relativ/base", "~"},
      {"/home/anna", "", "~"},
      {std::nullopt, "/srv/base", "/srv/base"},
      {std::nullopt, std::nullopt, ""},
      {"", "relativ", ""},
  };
  struct base {
    const char* variable;
    Result<std::string> (*lookup)();
    const char* underHome;
  };
  // Each setting is the only one of the two that is set: the other must not be read instead.
  const base bases[] = {{"XDG_CACHE_HOME", UserCacheFolder, "/.cache"},
                        {"XDG_STATE_HOME", UserStateFolder, "/.local/state"}};
  for (const auto& b : bases) {
    for (const auto& r : rows) {
      ScopedEnv home("HOME", r.home);
      ScopedEnv cache("XDG_CACHE_HOME", std::string(b.variable) == "XDG_CACHE_HOME" ? r.setting : "/falsch/cache");
      ScopedEnv state("XDG_STATE_HOME", std::string(b.variable) == "XDG_STATE_HOME" ? r.setting : "/falsch/state");
      auto folder = b.lookup();
      const std::string where = std::string(b.variable) + " " + r.home.value_or("-") + " " + r.setting.value_or("-");
      if (r.expected.empty()) {
        EXPECT_THAT(folder, ErrorText("$HOME is not defined")) << where;
      } else {
        EXPECT_EQ(folder.value(), r.expected == "~" ? "/home/anna" + std::string(b.underHome) : r.expected) << where;
      }
    }
  }
}

TEST(XdgFolders, VideosFolderFromTheUserDirectorySettingsOtherwiseVideosInHome) {
  TempDir root;
  const std::string home = root / "home";
  ScopedEnv homeSetting("HOME", home);
  ScopedEnv config("XDG_CONFIG_HOME", root / "config");
  std::filesystem::create_directories(root / "config");

  // Drops whatever an earlier lookup in this process has cached, so the first answer comes from
  // the still empty config folder.
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(UserVideosFolder().value(), home + "/Videos") << "no settings";

  WriteFile(root / "config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n");
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(UserVideosFolder().value(), home + "/Filme");

  // A setting that names the home folder itself means "none": recordings never land in HOME.
  WriteFile(root / "config/user-dirs.dirs", "XDG_VIDEOS_DIR=\"$HOME/\"\n");
  g_reload_user_special_dirs_cache();
  EXPECT_EQ(UserVideosFolder().value(), home + "/Videos");

  // Scoped objects end in reverse order, so this one ends before homeSetting does.
  ScopedEnv noHome("HOME", std::nullopt);
  EXPECT_THAT(UserVideosFolder(), ErrorText("$HOME is not defined"));
  g_reload_user_special_dirs_cache();
}

}  // namespace
}  // namespace tv::platform::linux_desktop
