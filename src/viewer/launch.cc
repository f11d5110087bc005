#include "viewer/launch.h"

#include <regex>
#include <utility>

namespace tv::viewer {

namespace {

// Built while the program starts and only read afterwards, so every thread may match against
// it. ECMAScript '$' without the multiline flag matches only at the very end of the text: a
// trailing line break is an extra character, not a line end.
const std::regex tokenPattern("^[A-Za-z0-9_-]{43}$", std::regex::ECMAScript | std::regex::optimize);

bool hasLaunchScheme(std::string_view entry) { return entry.starts_with(kLaunchScheme); }

}  // namespace

Result<std::string> handoffToken(const std::vector<std::string>& links) {
  if (links.size() != 1) return Fail("missing launch link");
  std::string_view rest = links.front();
  if (!hasLaunchScheme(rest)) return Fail("unknown launch link");
  rest.remove_prefix(kLaunchScheme.size());
  if (rest.starts_with("//")) rest.remove_prefix(2);
  if (rest.ends_with('/')) rest.remove_suffix(1);
  // The whole remainder must be the token: a line break or query after it makes it invalid.
  if (!std::regex_match(rest.begin(), rest.end(), tokenPattern)) return Fail("invalid launch link");
  return std::string(rest);
}

std::string launchToken(const std::vector<std::string>& entries) {
  for (const auto& entry : entries) {
    if (!hasLaunchScheme(entry)) continue;
    if (auto token = handoffToken({entry})) return std::move(*token);
  }
  return {};
}

}  // namespace tv::viewer
