#pragma once
// Moving a file to a new name without ever replacing what is already there.

#include <expected>
#include <string>

namespace tv::files {

// Renames from to to, failing with EEXIST when any entry (a link too, dangling or not) bears the
// name to. Gives the errno value of the failure.
//
// Where the volume knows neither the no-replace rename nor hard links (exFAT, FAT, some network
// volumes), the plain rename is used once to is seen to be free; between that look and the rename
// only the caller's own lock keeps other renames of this process away, so callers hold one.
std::expected<void, int> RenameNoReplace(const std::string& from, const std::string& to);

// The same for the names from and to inside the folder open as dirFd.
std::expected<void, int> RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to);

}  // namespace tv::files
