#pragma once
// A clipboard in memory: files and text, each operation can be made to fail, and every
// SetClipboardFiles call is kept. Empty and willing by default, so that it also serves where a
// clipboard is only needed to be there.

#include <optional>
#include <string>
#include <vector>

#include "connector/clipboard.h"

namespace tv::test {

class MemoryClipboard : public connector::Clipboard {
 public:
  Result<std::vector<std::string>> ClipboardFiles() override {
    if (filesError) return Fail(*filesError);
    return files;
  }
  Result<std::string> ClipboardText() override {
    if (textError) return Fail(*textError);
    return text;
  }
  Status SetClipboardFiles(const std::vector<std::string>& paths) override {
    sets.push_back(paths);
    if (setError) return Fail(*setError);
    files = paths;
    text.clear();
    return Ok();
  }

  std::vector<std::string> files;
  std::string text;
  std::optional<std::string> filesError;
  std::optional<std::string> textError;
  std::optional<std::string> setError;
  std::vector<std::vector<std::string>> sets;
};

}  // namespace tv::test
