#pragma once
// Where a Linux desktop keeps a user's caches, state and videos (the XDG base and user folders).

#include <string>

#include "base/error.h"

namespace tv::platform::linux_desktop {

// $XDG_CACHE_HOME when it is an absolute path, otherwise HOME/.cache; fails with
// "$HOME is not defined" when neither is there.
[[nodiscard]] Result<std::string> UserCacheFolder();
// $XDG_STATE_HOME when it is an absolute path, otherwise HOME/.local/state; the same failure.
// Out of the web engine's sandbox, which binds the cache folder: the session folders live here.
[[nodiscard]] Result<std::string> UserStateFolder();
// The user's videos folder as GLib reads it from the user-dirs settings, otherwise HOME/Videos.
[[nodiscard]] Result<std::string> UserVideosFolder();

}  // namespace tv::platform::linux_desktop
