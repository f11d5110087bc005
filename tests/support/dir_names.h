#pragma once
// The one folder listing of the test support: the names a directory stream gives, "." and ".."
// left out, in listing order. Takes the stream and closes it; errors name path.

#include <dirent.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tv::test {

inline Result<std::vector<std::string>> NamesOf(DIR* dir, const std::string& path) {
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int err = errno;
  ::closedir(dir);
  if (err != 0) return Fail(Error::System("readdir", path, err));
  return names;
}

}  // namespace tv::test
