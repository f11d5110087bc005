#pragma once
// What the clipboard's byte forms mean, read without GDK's own readers: GTK 4.8 reads no
// copied-files list, and its text reader hands on invalid bytes as escape text.

#include <string>
#include <string_view>
#include <vector>

namespace tv::platform::linux_desktop {

// The URIs of a "text/uri-list": one a line (CRLF, or LF alone), comment lines starting with "#"
// and empty lines skipped.
std::vector<std::string> UrisOfUriList(std::string_view bytes);

// The URIs of an "x-special/gnome-copied-files" list: a first line "copy" or "cut", then one URI
// a line. Anything else holds no files.
std::vector<std::string> UrisOfCopiedFiles(std::string_view bytes);

// The absolute local path a URI names, or "" when it names none (another scheme without a local
// path, another host, no absolute path).
std::string LocalPathOfUri(const std::string& uri);

// The text as valid UTF-8, each byte that does not begin a valid sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

}  // namespace tv::platform::linux_desktop
