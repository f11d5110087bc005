#pragma once
// Names from the remote side made safe for the local file system, and free numbered paths.

#include <optional>
#include <string>
#include <string_view>

namespace tv::files {

// Any text, valid UTF-8 or not, to one plain file name: never empty, no separators, no control
// characters, no bidirectional or zero-width characters, at most 201 bytes, never a reserved
// device name.
std::string SafeName(std::string_view name);

// How many numbered candidates UniquePath tries before it gives up.
inline constexpr int kUniquePathAttempts = 10000;

// dir/name, or dir/"stem (N)ext" for the first N from 2 up that nothing occupies (links count,
// dangling ones too). Only looks; creates nothing. Gives std::nullopt after kUniquePathAttempts
// candidates (the first one included), when every lookup keeps failing.
std::optional<std::string> UniquePath(std::string_view dir, std::string_view name);

// The same inside the folder open as dirFd, looked up through the descriptor; gives the free name
// alone. name holds no separator (a SafeName result).
std::optional<std::string> UniqueNameAt(int dirFd, std::string_view name);

}  // namespace tv::files
