#include "viewer/main_thread_clipboard.h"

#include <utility>

namespace tv::viewer {

namespace {

Result<bool> done(Status status) {
  if (!status) return std::unexpected(std::move(status.error()));
  return true;
}

class answeringAtOnce final : public platform::AsyncClipboard {
 public:
  explicit answeringAtOnce(std::shared_ptr<connector::Clipboard> clipboard) : clipboard_(std::move(clipboard)) {}
  void ReadFiles(Answer<std::vector<std::string>> answer) override { answer(clipboard_->ClipboardFiles()); }
  void ReadText(Answer<std::string> answer) override { answer(clipboard_->ClipboardText()); }
  void ReadImage(Answer<std::optional<std::string>> answer) override { answer(clipboard_->ClipboardImage()); }
  void WriteFiles(const std::vector<std::string>& paths, Answer<bool> answer) override {
    answer(done(clipboard_->SetClipboardFiles(paths)));
  }
  void WriteFileAndPicture(const std::string& path, const connector::ClipboardPicture& picture,
                           Answer<bool> answer) override {
    answer(done(clipboard_->SetClipboardFileAndPicture(path, picture)));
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

Result<std::optional<std::string>> MainThreadClipboard::ClipboardImage() {
  auto platform = platform_;
  return calls_.Call<std::optional<std::string>>([platform](auto answer) { platform->ReadImage(std::move(answer)); });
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

Status MainThreadClipboard::SetClipboardFileAndPicture(const std::string& path,
                                                       const connector::ClipboardPicture& picture) {
  auto platform = platform_;
  // The picture is copied once into the call, which may outlive this one when the viewer ends.
  auto shared = std::make_shared<const connector::ClipboardPicture>(picture);
  auto written = calls_.Call<bool>(
      [platform, path, shared](auto answer) { platform->WriteFileAndPicture(path, *shared, std::move(answer)); });
  if (!written) return std::unexpected(written.error());
  return Ok();
}

}  // namespace tv::viewer
