#pragma once
// Moving a finished file to the first free name in its folder, while other processes may take names
// in that folder at the same time.

#include <functional>
#include <string>

#include "base/error.h"
#include "base/fs.h"
#include "files/no_replace_rename.h"

namespace tv::files {

// How often another process may take a chosen name before the move gives up.
inline constexpr int kCommitRaces = 100;

using RenameAt = std::function<Status(const fs::Folder&, const std::string&, const std::string&)>;

// Moves from (a name in dir) to the first free name that UniqueNameAt gives for name, and gives the
// name it took. A name that is taken between the choice and the move (EEXIST) is chosen again, up
// to kCommitRaces times; any other failure ends it. rename is the no-replace rename.
[[nodiscard]] Result<std::string> CommitUnderFreeName(const fs::Folder& dir, const std::string& from,
                                                      const std::string& name,
                                                      const RenameAt& rename = RenameNoReplaceAt);

}  // namespace tv::files
