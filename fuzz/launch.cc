// Any command line: the launch-link functions never crash, a token they give is always 43
// characters of the token alphabet taken from a link of exactly the allowed shape, and the first
// good link wins.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/launch.h"

namespace {

[[noreturn]] void Broken(const char* promise) {
  std::fprintf(stderr, "launch links broke their promise: %s\n", promise);
  std::abort();
}

bool TokenAlphabet(std::string_view token) {
  if (token.size() != 43) return false;
  for (char c : token) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Whether link is the scheme, an optional "//", token and an optional "/", nothing else.
bool ShapedAround(std::string_view link, std::string_view token) {
  const std::string bare = std::string(tv::viewer::kLaunchScheme);
  for (std::string_view slashes : {"", "//"}) {
    for (std::string_view tail : {"", "/"}) {
      if (link == bare + std::string(slashes) + std::string(token) + std::string(tail)) return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // NUL bytes separate the arguments, as on a real command line.
  std::vector<std::string> entries(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      entries.emplace_back();
    } else {
      entries.back().push_back(static_cast<char>(data[i]));
    }
  }

  std::string first;
  for (const auto& entry : entries) {
    auto token = tv::viewer::handoffToken({entry});
    if (!token) {
      const std::string& text = token.error().text();
      if (text != "unknown launch link" && text != "invalid launch link") Broken("one of the known errors");
      if ((text == "unknown launch link") == entry.starts_with(tv::viewer::kLaunchScheme)) {
        Broken("unknown means without the scheme");
      }
      continue;
    }
    if (!TokenAlphabet(*token)) Broken("43 characters of the token alphabet");
    if (!ShapedAround(entry, *token)) Broken("the link is exactly scheme, token and the optional slashes");
    if (first.empty()) first = *token;
  }
  if (tv::viewer::launchToken(entries) != first) Broken("the first good link wins");

  auto single = tv::viewer::handoffToken(entries);
  if (entries.size() != 1 && (single || single.error().text() != "missing launch link")) {
    Broken("exactly one link or missing launch link");
  }
  return 0;
}
