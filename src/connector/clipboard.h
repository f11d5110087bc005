#pragma once
// What the host needs of the local clipboard.

#include <string>
#include <vector>

#include "base/error.h"

namespace tv::connector {

class Clipboard {
 public:
  virtual ~Clipboard() = default;
  // Absolute paths of the clipboard's files in clipboard order; empty when it holds none.
  [[nodiscard]] virtual Result<std::vector<std::string>> ClipboardFiles() = 0;
  // The clipboard's plain text; empty when there is none.
  [[nodiscard]] virtual Result<std::string> ClipboardText() = 0;
  // Replaces the clipboard's whole content with these files.
  [[nodiscard]] virtual Status SetClipboardFiles(const std::vector<std::string>& paths) = 0;
};

}  // namespace tv::connector
