#pragma once
// The user's home folder, as the environment names it. Both shells build their user folders on it.

#include <string>

#include "base/error.h"

namespace tv::platform {

// The value of HOME; fails with "$HOME is not defined" when it is unset or empty.
[[nodiscard]] Result<std::string> HomeFromEnvironment();

}  // namespace tv::platform
