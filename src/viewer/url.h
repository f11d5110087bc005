#pragma once
// A URL parser with the semantics our navigation decision is defined by: the scheme is stored in
// lower case, user information is taken up to the last '@' of the authority, the host keeps its
// ":port" and is compared as written, path and fragment are percent-decoded and the query stays
// raw. Addresses with ASCII control characters before the fragment, malformed percent escapes,
// non-numeric ports and characters that no host name may hold are rejected.

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::viewer {

struct UrlUser {
  std::string username;  // decoded
  std::string password;  // decoded
  bool hasPassword = false;
};

struct Url {
  std::string scheme;  // lower case; empty for a relative reference
  std::string opaque;  // "scheme:rest" where rest does not begin with '/'
  std::optional<UrlUser> user;  // present for any "...@" in the authority, even an empty one
  std::string host;    // decoded, with ":port" when one is written
  std::string path;    // decoded
  std::string rawQuery;
  bool forceQuery = false;  // a lone '?' with nothing after it
  std::string fragment;     // decoded
};

// Parses an absolute URL or a relative reference.
[[nodiscard]] Result<Url> parseUrl(std::string_view text);

}  // namespace tv::viewer
