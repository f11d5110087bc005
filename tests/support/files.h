#pragma once
// Reading, writing and listing files in tests and benchmarks. What cannot be done throws
// std::runtime_error with the system's reason, which GoogleTest reports as the test's failure;
// nothing that failed comes back looking like an empty file or folder.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tv::test {

// The whole content of the file at path.
std::string ReadFile(const std::string& path);
// The same, or nothing while there is no file at path.
std::optional<std::string> ReadFileIfExists(const std::string& path);

// Creates the file (mode 0600) or empties it, and writes content.
void WriteFile(const std::string& path, std::string_view content);

// The names in a folder, sorted, "." and ".." left out; empty when there is no folder at path.
std::vector<std::string> List(const std::string& folder);
// The tree below a folder as paths relative to it, sorted, folders ending in "/". Links are listed
// as they are, never followed. Empty when there is no folder at path.
std::vector<std::string> ListTree(const std::string& folder);

// Whether anything, a link included, is at path.
bool Exists(const std::string& path);
// The type and permission bits of what is at path (a link itself, not its target); 0 for nothing.
mode_t Mode(const std::string& path);

}  // namespace tv::test
