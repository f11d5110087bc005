/*
 * Checks how UserCacheFolder and UserVideosFolder choose a folder from environment variables and,
 * for videos, from the user-dirs.dirs settings file. The tests set HOME and the XDG variables
 * through scoped objects, call the function and compare its value or its error text. GLib keeps
 * the special directories in a process-wide cache, so the videos test reloads that cache after
 * each rewrite of the settings file, before it asks again.
 */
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

TEST(XdgFolders, CacheFolderFromTheBaseDirectorySettingOrTheHomeFolder) {
  struct row {
    std::optional<std::string> home, cache;
    std::string expected;  // "" means the "$HOME is not defined" failure
  };
  // An empty HOME counts as undefined: the last row has no usable cache setting either and expects
  // the error. An absolute cache setting needs no HOME at all, as the "/srv/cache" row shows.
  const row rows[] = {
      {"/home/anna", std::nullopt, "/home/anna/.cache"},
      {"/home/anna/", std::nullopt, "/home/anna/.cache"},
      {"/home/anna", "/var/tmp//anna-cache/", "/var/tmp/anna-cache"},
      // A relative setting is ignored, as the base-directory rules say.
      {"/home/anna", "relativ/cache", "/home/anna/.cache"},
      {"/home/anna", "", "/home/anna/.cache"},
      {std::nullopt, "/srv/cache", "/srv/cache"},
      {std::nullopt, std::nullopt, ""},
      {"", "relativ", ""},
  };
  for (const auto& r : rows) {
    ScopedEnv home("HOME", r.home);
    ScopedEnv cache("XDG_CACHE_HOME", r.cache);
    auto folder = UserCacheFolder();
    if (r.expected.empty()) {
      EXPECT_THAT(folder, ErrorText("$HOME is not defined"));
    } else {
      EXPECT_EQ(folder.value(), r.expected) << r.home.value_or("-") << " " << r.cache.value_or("-");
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
