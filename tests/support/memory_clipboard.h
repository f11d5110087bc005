#pragma once
// A clipboard in memory: files, text and an image, each operation can be made to fail, and every
// SetClipboardFiles and SetClipboardFileAndPicture call is kept. Empty and willing by default, so
// that it also serves where a clipboard is only needed to be there.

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
  Result<std::optional<std::string>> ClipboardImage() override {
    ++imageReads;
    if (imageError) return Fail(*imageError);
    return image;
  }
  Status SetClipboardFiles(const std::vector<std::string>& paths) override {
    sets.push_back(paths);
    if (setError) return Fail(*setError);
    files = paths;
    text.clear();
    image.reset();
    picture.reset();
    return Ok();
  }
  Status SetClipboardFileAndPicture(const std::string& path, const connector::ClipboardPicture& given) override {
    sets.push_back({path});
    if (setError) return Fail(*setError);
    files = {path};
    text.clear();
    image.reset();
    picture = given;
    return Ok();
  }

  std::vector<std::string> files;
  std::string text;
  std::optional<std::string> image;  // PNG bytes, as the platform gives them
  std::optional<std::string> filesError;
  std::optional<std::string> textError;
  std::optional<std::string> imageError;
  std::optional<std::string> setError;
  std::vector<std::vector<std::string>> sets;
  std::optional<connector::ClipboardPicture> picture;  // put beside the file by the last write
  int imageReads = 0;
};

}  // namespace tv::test
