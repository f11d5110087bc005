#pragma once
// Launch links "tarvelinde-viewer:" [ "//" ] token [ "/" ] and their 43-character hand-off token.

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tv::viewer {

inline constexpr std::string_view kLaunchScheme = "tarvelinde-viewer:";

// The token of a list holding exactly one launch link. Fails with "missing launch link" for any
// other number of entries, "unknown launch link" for an entry without the scheme prefix, and
// "invalid launch link" when the rest is not a token. These texts never reach the user.
[[nodiscard]] Result<std::string> handoffToken(const std::vector<std::string>& links);

// The token of the first entry that is a good launch link; empty text when none is.
std::string launchToken(const std::vector<std::string>& entries);

}  // namespace tv::viewer
