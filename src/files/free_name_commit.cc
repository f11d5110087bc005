#include "files/free_name_commit.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "files/safe_name.h"

namespace tv::files {

Result<std::string> CommitUnderFreeName(const fs::Folder& dir, const std::string& from, const std::string& name,
                                        const RenameAt& rename) {
  for (int race = 0;; ++race) {
    std::optional<std::string> target = UniqueNameAt(dir.fd(), name);
    if (!target) return Fail("Kein freier Dateiname für " + name);
    Status moved = rename(dir, from, *target);
    if (moved) return std::move(*target);
    if (moved.error().errnum() != EEXIST || race == kCommitRaces) return Fail(std::move(moved.error()));
  }
}

}  // namespace tv::files
