#pragma once
// Where a Mac keeps a user's caches and films, and what the Finder cannot do for the viewer.

#include <string>

#include "base/error.h"

namespace tv::viewer::mac {

inline constexpr const char* kDragRefusedText =
    "Drag & Drop in den Finder wird auf dem Mac nicht unterst\xC3\xBCtzt. Bitte Cmd+V im Finder verwenden.";

// HOME/Library/Caches; fails with "$HOME is not defined" when HOME is unset or empty.
[[nodiscard]] Result<std::string> UserCacheFolder();
// HOME/Movies, with the same failure.
[[nodiscard]] Result<std::string> UserMoviesFolder();

}  // namespace tv::viewer::mac
