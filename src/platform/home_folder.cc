/*
 * Copies HOME into a string of its own, so later environment changes don't affect the result.
 */
#include "platform/home_folder.h"

#include <cstdlib>

namespace tv::platform {

Result<std::string> HomeFromEnvironment() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Fail("$HOME is not defined");
  return std::string(home);
}

}  // namespace tv::platform
