#include "platform/linux/clipboard_formats.h"

#include <gio/gio.h>

#include "base/utf8.h"

namespace tv::platform::linux_desktop {

namespace {

// The lines of a list, without their line ends; a last line without one counts too. Some programs
// end their lists with a NUL byte, which is no part of the last URI.
std::vector<std::string_view> linesOf(std::string_view bytes) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    bytes.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

std::vector<std::string> UrisOfUriList(std::string_view bytes) {
  std::vector<std::string> uris;
  for (auto line : linesOf(bytes)) {
    if (line.empty() || line.front() == '#') continue;
    uris.emplace_back(line);
  }
  return uris;
}

std::vector<std::string> UrisOfCopiedFiles(std::string_view bytes) {
  auto lines = linesOf(bytes);
  if (lines.empty() || (lines.front() != "copy" && lines.front() != "cut")) return {};
  std::vector<std::string> uris;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (!lines[i].empty()) uris.emplace_back(lines[i]);
  }
  return uris;
}

std::string LocalPathOfUri(const std::string& uri) {
  // GIO's own mapping, as GDK's file lists use it: it also gives the local path of a mounted
  // share's URI.
  GFile* file = g_file_new_for_uri(uri.c_str());
  char* path = g_file_get_path(file);
  g_object_unref(file);
  std::string local = path != nullptr && path[0] == '/' ? path : "";
  g_free(path);
  return local;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  while (!bytes.empty()) {
    const utf8::Rune rune = utf8::Decode(bytes);
    if (rune.value == utf8::kReplacement && rune.size == 1) {
      utf8::Append(text, utf8::kReplacement);
    } else {
      text.append(bytes.substr(0, rune.size));
    }
    bytes.remove_prefix(rune.size);
  }
  return text;
}

}  // namespace tv::platform::linux_desktop
