#include "platform/linux/xdg_folders.h"

#include <glib.h>

#include <cstdlib>

#include "base/path.h"
#include "platform/home_folder.h"

namespace tv::platform::linux_desktop {

Result<std::string> UserCacheFolder() {
  // The base-directory rules ignore a relative value.
  const char* cache = std::getenv("XDG_CACHE_HOME");
  if (cache != nullptr && cache[0] == '/') return path::Clean(cache);
  auto folder = HomeFromEnvironment();
  if (!folder) return folder;
  return path::Join({*folder, ".cache"});
}

Result<std::string> UserVideosFolder() {
  auto folder = HomeFromEnvironment();
  if (!folder) return folder;
  const char* videos = g_get_user_special_dir(G_USER_DIRECTORY_VIDEOS);
  // GLib answers HOME itself where the settings name no videos folder; recordings never go there.
  if (videos != nullptr && videos[0] == '/' && path::Clean(videos) != path::Clean(*folder)) return path::Clean(videos);
  return path::Join({*folder, "Videos"});
}

}  // namespace tv::platform::linux_desktop
