#pragma once
// The general pasteboard: plain text and file URLs. Each operation runs inside its own autorelease
// pool and fetches the pasteboard anew. The frameworks must be bound already.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "connector/clipboard.h"

namespace tv::platform::mac {

inline constexpr const char* kPasteboardRefusedText = "Dateien konnten nicht in die Zwischenablage gelegt werden";

// The plain text on the pasteboard; empty when there is none.
std::string pasteboardText();
// The absolute paths of the file URLs on the pasteboard, in pasteboard order.
std::vector<std::string> pasteboardFiles();
// The image on the pasteboard as PNG: its PNG form, else its TIFF form made PNG; none when it
// holds neither.
[[nodiscard]] Result<std::optional<std::string>> pasteboardImage();
// Replaces the pasteboard's contents by these files.
[[nodiscard]] Status setPasteboardFiles(const std::vector<std::string>& paths);
// Replaces the pasteboard's contents by one item that holds the file's URL and the picture.
[[nodiscard]] Status setPasteboardFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture);

}  // namespace tv::platform::mac
