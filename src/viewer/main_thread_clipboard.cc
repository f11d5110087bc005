/*
 * Converts between the blocking and the callback form of a clipboard. AnsweringAtOnce wraps a
 * blocking clipboard so that its answer arrives before the call returns. MainThreadClipboard goes
 * the other way: it starts a callback operation through MainThreadCalls and blocks until the
 * answer is there or shutdown ends the wait.
 */
#include "viewer/main_thread_clipboard.h"

#include <utility>

namespace tv::viewer {

namespace {

class answeringAtOnce final : public platform::AsyncClipboard {
 public:
  explicit answeringAtOnce(std::shared_ptr<connector::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}
  void ReadFiles(Answer<std::vector<std::string>> answer) override { answer(clipboard_->ClipboardFiles()); }
  void ReadText(Answer<std::string> answer) override { answer(clipboard_->ClipboardText()); }
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override {
    auto written = clipboard_->SetClipboardFiles(paths);
    // Success carries no value of its own, so it is reported as true; an error is passed on
    // unchanged.
    if (!written) return answer(std::unexpected(written.error()));
    answer(true);
  }

 private:
  std::shared_ptr<connector::Clipboard> clipboard_;
};

}  // namespace

std::shared_ptr<platform::AsyncClipboard> AnsweringAtOnce(std::shared_ptr<connector::Clipboard> clipboard) {
  return std::make_shared<answeringAtOnce>(std::move(clipboard));
}

MainThreadClipboard::MainThreadClipboard(std::shared_ptr<platform::AsyncClipboard> platform, MainThreadCalls& calls)
    : platform_(std::move(platform)), calls_(calls) {}

Result<std::vector<std::string>> MainThreadClipboard::ClipboardFiles() {
  // The job gets its own reference instead of this, because at shutdown the call can return while
  // the job is still queued.
  auto platform = platform_;
  return calls_.Call<std::vector<std::string>>([platform](auto answer) { platform->ReadFiles(std::move(answer)); });
}

Result<std::string> MainThreadClipboard::ClipboardText() {
  auto platform = platform_;
  return calls_.Call<std::string>([platform](auto answer) { platform->ReadText(std::move(answer)); });
}

Status MainThreadClipboard::SetClipboardFiles(const std::vector<std::string>& paths) {
  auto platform = platform_;
  // paths is copied into the job for the same reason: the caller's vector may be gone by the time
  // the job is destroyed or run.
  auto written = calls_.Call<bool>([platform, paths](auto answer) { platform->WriteFiles(paths, std::move(answer)); });
  // Only failure matters here; the bool is there because Call needs a value type, and it is not
  // read.
  if (!written) return std::unexpected(written.error());
  return Ok();
}

}  // namespace tv::viewer
