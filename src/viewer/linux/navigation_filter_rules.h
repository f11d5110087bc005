#pragma once
// The rules of the engine's content filter that keeps the main frame on the viewer page: every
// top-frame document load is blocked, before its request is sent, unless it is "/viewer" or
// "/viewer/local" of the portal origin. Pure text building, without engine calls.

#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::viewer::linux_shell {

// The origin as a literal for the filter's regular expressions, which know no "\Q...\E" and treat
// every one of ".*+?^$|()[]{}\\" as special: those are escaped with a backslash, letters are
// lower-cased (the engine matches the canonical address, whose scheme and host are lower case).
// Fails for anything an origin cannot hold: non-ASCII, controls, blanks, quotes, backslashes.
[[nodiscard]] Result<std::string> FilterLiteral(std::string_view origin);

// The filter's JSON source for origin: block, then let the two viewer documents through (any
// query or fragment, the path compared with its letter case).
[[nodiscard]] Result<std::string> NavigationFilterRules(std::string_view origin);

}  // namespace tv::viewer::linux_shell
