#pragma once
// What the host needs of the local clipboard.

#include <optional>
#include <string>
#include <vector>

#include "base/error.h"

namespace tv::connector {

// A picture put on the clipboard beside the received file that holds it: the file's bytes as
// they are, in the form its first bytes name.
struct ClipboardPicture {
  std::string mimeType;  // "image/png" or "image/jpeg"
  std::string bytes;
};

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Absolute paths of the clipboard's files in clipboard order; empty when it holds none.
  [[nodiscard]] virtual Result<std::vector<std::string>> ClipboardFiles() = 0;
  // The clipboard's plain text; empty when there is none.
  [[nodiscard]] virtual Result<std::string> ClipboardText() = 0;
  // The clipboard's image as PNG bytes, at its full size; no value when it holds none. An image
  // that cannot be decoded fails with kImageUnreadableText.
  [[nodiscard]] virtual Result<std::optional<std::string>> ClipboardImage() = 0;
  // Replaces the clipboard's whole content with these files.
  [[nodiscard]] virtual Status SetClipboardFiles(const std::vector<std::string>& paths) = 0;
  // Replaces the clipboard's whole content with this one file and, beside it, the picture it
  // holds: a file manager pastes the file, an image program the picture.
  [[nodiscard]] virtual Status SetClipboardFileAndPicture(const std::string& path, const ClipboardPicture& picture) = 0;
};

inline constexpr const char* kImageUnreadableText = "Bild in der Zwischenablage nicht lesbar";
inline constexpr const char* kImageTooLargeText = "Bild in der Zwischenablage zu groß";

}  // namespace tv::connector
