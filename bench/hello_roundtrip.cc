// A "hello" from the page text through message, the request queue, the worker, Handle and reply
// to the evaluated script text. The benchmark thread plays the main thread.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "viewer/app.h"

namespace {

std::string home;

class WaitingShell : public tv::viewer::Shell {
 public:
  void PostDrain() override {
    std::lock_guard lock(mu);
    ++posts;
    posted.notify_one();
  }
  void EvaluateScript(const std::string& script) override { last = script; }
  void CloseWindow() override {}
  void Terminate() override {}
  void ScheduleNoLaunchLink(double) override {}
  void ShowMessage(const std::string&, const std::string&, tv::viewer::DialogIcon) override {}
  tv::Status OpenViewer(const std::string&) override { return tv::Ok(); }
  void RunEventsUntil(const std::function<bool()>&) override {}
  tv::Result<std::string> UserRecordingsFolder() override { return home + "/Videos"; }
  std::string DragRefusedText() const override { return "nein"; }

  void waitForPost() {
    std::unique_lock lock(mu);
    posted.wait(lock, [&] { return posts > 0; });
    --posts;
  }

  std::mutex mu;
  std::condition_variable posted;
  int posts = 0;
  std::string last;
};

class EmptyClipboard : public tv::connector::Clipboard {
 public:
  tv::Result<std::vector<std::string>> ClipboardFiles() override { return std::vector<std::string>{}; }
  tv::Result<std::string> ClipboardText() override { return std::string(); }
  tv::Status SetClipboardFiles(const std::vector<std::string>&) override { return tv::Ok(); }
};

WaitingShell shell;  // the worker never ends, so neither may what it uses
tv::viewer::App* app = nullptr;

void BM_HelloRoundTrip(benchmark::State& state) {
  if (app == nullptr) {
    char pattern[] = "/tmp/tv-bench-hello-XXXXXX";
    home = mkdtemp(pattern);
    auto* created = new tv::viewer::App(shell, "");
    if (!created->createHost(std::make_shared<EmptyClipboard>(), home + "/.cache")) std::abort();
    created->startWorker();
    app = created;
  }
  const std::string text = R"({"request":{"rid":5,"cmd":"hello"}})";
  for (auto _ : state) {
    app->message(text);
    shell.waitForPost();
    app->drain();
    benchmark::DoNotOptimize(shell.last.data());
  }
  if (shell.last != std::string(tv::viewer::kReplyPrefix) + R"({"rid":5}))") state.SkipWithError("wrong reply");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HelloRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (app != nullptr) {
    app->shutdown();
    std::filesystem::remove_all(home);
  }
  return 0;
}
