#include "platform/mac/desktop.h"

#include <utility>

#include "platform/mac/pasteboard.h"

namespace tv::platform::mac {

namespace {

class MacDesktop final : public Desktop {
 public:
  explicit MacDesktop(Options options) : opts(std::move(options)) {}

  Result<std::vector<std::string>> ClipboardFiles() override { return pasteboardFiles(); }
  Result<std::string> ClipboardText() override { return pasteboardText(); }
  Result<std::optional<std::string>> ClipboardImage() override { return pasteboardImage(); }
  Status SetClipboardFiles(const std::vector<std::string>& paths) override { return setPasteboardFiles(paths); }
  Status SetClipboardFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture) override {
    return setPasteboardFileAndPicture(path, picture);
  }
  Status Close() override { return Ok(); }

 private:
  // Kept as given; only ClipboardOnly changes what the desktop does here.
  const Options opts;
};

}  // namespace

Result<std::shared_ptr<Desktop>> NewDesktop(const Options& options, FrameworkBinding& binding) {
  if (auto loaded = binding.loadFrameworks(); !loaded) return Fail(loaded.error());
  if (!options.ClipboardOnly) {
    // Only to make the system ask for what is missing; the answers do not matter here.
    binding.screenRecordingAllowed(true);
    binding.accessibilityTrusted(true);
  }
  return std::make_shared<MacDesktop>(options);
}

Result<std::shared_ptr<Desktop>> NewDesktop(const Options& options, LibraryLoader& loader) {
  return NewDesktop(options, ProcessFrameworkBinding(loader));
}

}  // namespace tv::platform::mac
