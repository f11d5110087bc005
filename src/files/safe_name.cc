#include "files/safe_name.h"

#include <string>

#include "base/utf8.h"
#include "files/reserved_names.h"
#include "files/unicode_tables.h"

namespace tv::files {

namespace {

constexpr size_t kMaxNameBytes = 200;
constexpr size_t kMaxKeptExtBytes = 20;
constexpr std::string_view kForbidden = "<>:\"/\\|?*";
constexpr std::string_view kFallback = "datei";

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool MustReplace(char32_t r) {
  return r == utf8::kReplacement || r < 0x20 || (r >= 0x7F && r <= 0x9F) || IsHiddenFormatting(r) ||
         (r < 0x80 && kForbidden.find(static_cast<char>(r)) != std::string_view::npos);
}

// Every character that could do harm becomes one underscore; the rest is copied byte for byte, so
// the result is valid UTF-8 whatever came in.
std::string Clean(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const utf8::Rune rune = utf8::Decode(name);
    if (MustReplace(rune.value)) {
      out.push_back('_');
    } else {
      out.append(name.substr(0, rune.size));
    }
    name.remove_prefix(rune.size);
  }
  return out;
}

// Start of the last character of valid UTF-8 s (not empty).
size_t LastCharStart(std::string_view s) {
  size_t i = s.size() - 1;
  while (i > 0 && IsContinuation(s[i])) --i;
  return i;
}

// Trims Unicode white space at both ends of valid UTF-8 s.
std::string_view TrimSpace(std::string_view s) {
  while (!s.empty()) {
    const utf8::Rune rune = utf8::Decode(s);
    if (!IsUnicodeSpace(rune.value)) break;
    s.remove_prefix(rune.size);
  }
  while (!s.empty()) {
    const size_t start = LastCharStart(s);
    if (!IsUnicodeSpace(utf8::Decode(s.substr(start)).value)) break;
    s.remove_suffix(s.size() - start);
  }
  return s;
}

std::string_view TrimTrailingDotsAndSpaces(std::string_view s) {
  while (!s.empty() && (s.back() == '.' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

// At most kMaxNameBytes; a short extension survives the cut, and no character is split.
std::string Shorten(std::string_view s) {
  if (s.size() <= kMaxNameBytes) return std::string(s);
  std::string_view ext;
  if (auto dot = s.rfind('.'); dot != std::string_view::npos) ext = s.substr(dot);
  if (ext.size() > kMaxKeptExtBytes) ext = {};
  size_t cut = kMaxNameBytes - ext.size();
  while (cut > 0 && IsContinuation(s[cut])) --cut;
  std::string out(s.substr(0, cut));
  out.append(ext);
  return out;
}

// Windows looks only at the part before the first dot, without regard to case or surrounding
// blanks: "con .txt" and "Con.tar.gz" name the console as well.
bool LooksReserved(std::string_view name) {
  std::string_view stem = name.substr(0, name.find('.'));
  std::string upper;
  upper.reserve(stem.size());
  while (!stem.empty()) {
    const utf8::Rune rune = utf8::Decode(stem);
    utf8::Append(upper, UpperToAscii(rune.value));
    stem.remove_prefix(rune.size);
  }
  return IsReservedName(TrimSpace(upper));
}

}  // namespace

std::string SafeName(std::string_view name) {
  if (auto sep = name.find_last_of("/\\"); sep != std::string_view::npos) name.remove_prefix(sep + 1);
  const std::string cleaned = Clean(name);
  std::string safe = Shorten(TrimTrailingDotsAndSpaces(TrimSpace(cleaned)));
  if (safe.empty() || LooksReserved(safe)) safe.insert(safe.begin(), '_');
  if (safe.find_first_not_of('_') == std::string::npos) return std::string(kFallback);
  return safe;
}

}  // namespace tv::files
