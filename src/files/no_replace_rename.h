#pragma once
// Moving a file to a new name without ever replacing what is already there.

#include <expected>
#include <string>

namespace tv::files {

// Renames from to to, failing with EEXIST when any entry (a link too, dangling or not) bears the
// name to. Gives the errno value of the failure.
std::expected<void, int> RenameNoReplace(const std::string& from, const std::string& to);

}  // namespace tv::files
