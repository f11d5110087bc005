// Any input: SafeName keeps its promises (never empty, valid UTF-8, no separators, no control
// characters, no bidirectional or zero-width characters, at most 201 bytes).

#include "files/safe_name.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/utf8.h"
#include "files/unicode_tables.h"

namespace {

[[noreturn]] void Broken(const char* promise, const std::string& name) {
  std::fprintf(stderr, "SafeName broke its promise (%s): %zu bytes\n", promise, name.size());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = tv::files::SafeName(std::string_view(reinterpret_cast<const char*>(data), size));
  if (name.empty()) Broken("not empty", name);
  if (name.size() > 201) Broken("at most 201 bytes", name);
  if (name.find_first_of("/\\") != std::string::npos) Broken("no separators", name);
  std::string_view rest = name;
  while (!rest.empty()) {
    const tv::utf8::Rune rune = tv::utf8::Decode(rest);
    // An invalid byte decodes as a one-byte replacement; a real U+FFFD takes three bytes.
    if (rune.value == tv::utf8::kReplacement && rune.size == 1) Broken("valid UTF-8", name);
    if (rune.value < 0x20 || (rune.value >= 0x7F && rune.value <= 0x9F)) Broken("no control characters", name);
    if (tv::files::IsHiddenFormatting(rune.value)) Broken("no bidirectional or zero-width characters", name);
    rest.remove_prefix(rune.size);
  }
  return 0;
}
