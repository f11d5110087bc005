#pragma once
// Where a Linux desktop keeps a user's caches and videos (the XDG base and user folders).

#include <string>

#include "base/error.h"

namespace tv::platform::linux_desktop {

// $XDG_CACHE_HOME when it is an absolute path, otherwise HOME/.cache; fails with
// "$HOME is not defined" when neither is there.
[[nodiscard]] Result<std::string> UserCacheFolder();
// The user's videos folder as GLib reads it from the user-dirs settings, otherwise HOME/Videos.
[[nodiscard]] Result<std::string> UserVideosFolder();

}  // namespace tv::platform::linux_desktop
