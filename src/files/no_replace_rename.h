#pragma once
// Moving a file to a new name without ever replacing what is already there.

#include <string>

#include "base/error.h"
#include "base/fs.h"

namespace tv::files {

// Renames from to to, failing with EEXIST (the error's errnum) when any entry (a link too,
// dangling or not) bears the name to. The error reads "rename <from> <to>: <reason>".
//
// Where the volume knows neither the no-replace rename nor hard links (exFAT, FAT, some network
// volumes), the plain rename is used once to is seen to be free; between that look and the rename
// only the caller's own lock keeps other renames of this process away, so callers hold one.
[[nodiscard]] Status RenameNoReplace(const std::string& from, const std::string& to);

// The same for the names from and to inside dir; the error names both as paths in dir.
[[nodiscard]] Status RenameNoReplaceAt(const fs::Folder& dir, const std::string& from, const std::string& to);

}  // namespace tv::files
