#include "platform/linux/xdg_folders.h"

#include <glib.h>

#include <cstdlib>

#include "base/path.h"
#include "platform/home_folder.h"

namespace tv::platform::linux_desktop {

namespace {

// The base-directory rules: the variable when it holds an absolute path (a relative value is
// ignored), otherwise the fallback under HOME.
Result<std::string> baseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return path::Clean(value);
  auto folder = HomeFromEnvironment();
  if (!folder) return folder;
  return path::Join({*folder, underHome});
}

}  // namespace

Result<std::string> UserCacheFolder() { return baseFolder("XDG_CACHE_HOME", ".cache"); }

Result<std::string> UserStateFolder() { return baseFolder("XDG_STATE_HOME", ".local/state"); }

Result<std::string> UserVideosFolder() {
  auto folder = HomeFromEnvironment();
  if (!folder) return folder;
  const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  // GLib answers HOME itself where the settings name no videos folder; recordings never go there.
  if (videos != nullptr && videos[0] == '/' && path::Clean(videos) != path::Clean(*folder)) return path::Clean(videos);
  return path::Join({*folder, "Videos"});
}

}  // namespace tv::platform::linux_desktop
