#pragma once
// A clipboard that lives on the main thread and answers through a callback, at once or from a
// later main-thread event (GTK reads another program's clipboard content asynchronously). Each
// operation calls its answer callback exactly once, on the main thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/error.h"
#include "connector/clipboard.h"

namespace tv::platform {

class AsyncClipboard {
 public:
  template <class T>
  using Answer = std::function<void(Result<T>)>;

  virtual ~AsyncClipboard() = default;
  // Absolute paths of the clipboard's files in clipboard order; empty when it holds none.
  virtual void ReadFiles(Answer<std::vector<std::string>> answer) = 0;
  // The clipboard's plain text; empty when there is none.
  virtual void ReadText(Answer<std::string> answer) = 0;
  // The clipboard's image as PNG bytes at its full size; no value when it holds none.
  virtual void ReadImage(Answer<std::optional<std::string>> answer) = 0;
  // Replaces the clipboard's whole content with these files.
  virtual void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) = 0;
  // Replaces the clipboard's whole content with this file and the picture it holds beside it.
  virtual void WriteFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture,
                                   Answer<bool> answer) = 0;
};

}  // namespace tv::platform
