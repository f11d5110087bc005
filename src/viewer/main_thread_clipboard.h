#pragma once
// The connector's clipboard over a main-thread-only platform clipboard: the worker's calls, made
// while it holds the host's lock, are handed to the main thread and waited for.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connector/clipboard.h"
#include "platform/async_clipboard.h"
#include "viewer/main_thread_calls.h"

namespace tv::viewer {

class MainThreadClipboard final : public connector::Clipboard {
 public:
  // calls must outlive the clipboard; both live as long as the application record.
  MainThreadClipboard(std::shared_ptr<platform::AsyncClipboard> platform, MainThreadCalls& calls);

  [[nodiscard]] Result<std::vector<std::string>> ClipboardFiles() override;
  [[nodiscard]] Result<std::string> ClipboardText() override;
  [[nodiscard]] Result<std::optional<std::string>> ClipboardImage() override;
  [[nodiscard]] Status SetClipboardFiles(const std::vector<std::string>& paths) override;
  [[nodiscard]] Status SetClipboardFileAndPicture(const std::string& path,
                                                  const connector::ClipboardPicture& picture) override;

 private:
  std::shared_ptr<platform::AsyncClipboard> platform_;
  MainThreadCalls& calls_;
};

// A synchronous clipboard (the macOS pasteboard) in the callback form, answering at once.
std::shared_ptr<platform::AsyncClipboard> AnsweringAtOnce(std::shared_ptr<connector::Clipboard> clipboard);

}  // namespace tv::viewer
