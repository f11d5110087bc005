#pragma once
// The general pasteboard: plain text and file URLs. Each operation runs inside its own autorelease
// pool and fetches the pasteboard anew. The frameworks must be bound already.

#include <string>
#include <vector>

#include "base/error.h"

namespace tv::platform::mac {

inline constexpr const char* kPasteboardRefusedText = "Dateien konnten nicht in die Zwischenablage gelegt werden";

// The plain text on the pasteboard; empty when there is none.
std::string pasteboardText();
// The absolute paths of the file URLs on the pasteboard, in pasteboard order.
std::vector<std::string> pasteboardFiles();
// Replaces the pasteboard's contents by these files.
[[nodiscard]] Status setPasteboardFiles(const std::vector<std::string>& paths);

}  // namespace tv::platform::mac
