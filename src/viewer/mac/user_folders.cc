/*
 * Derives both folders from the home folder in the environment; a failed lookup is returned as it
 * is, before any path is joined.
 */
#include "viewer/mac/user_folders.h"

#include "base/path.h"
#include "platform/home_folder.h"

namespace tv::viewer::mac {

Result<std::string> UserCacheFolder() {
  auto home = platform::HomeFromEnvironment();
  if (!home) return home;
  return path::Join({*home, "Library", "Caches"});
}

Result<std::string> UserMoviesFolder() {
  auto home = platform::HomeFromEnvironment();
  if (!home) return home;
  return path::Join({*home, "Movies"});
}

}  // namespace tv::viewer::mac
