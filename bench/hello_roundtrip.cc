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
  void ShowMessage(const std::string&, const std::string&, const std::string&) override {}
  tv::Status OpenViewer(const std::string&) override { return tv::Ok(); }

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

void BM_HelloRoundTrip(benchmark::State& state) {
  char pattern[] = "/tmp/tv-bench-hello-XXXXXX";
  std::string home = mkdtemp(pattern);
  setenv("HOME", home.c_str(), 1);
  static WaitingShell shell;  // the worker never ends, so neither may what it uses
  static tv::viewer::App* app = [&] {
    auto* created = new tv::viewer::App(shell, "");
    if (!created->createHost(std::make_shared<EmptyClipboard>(), *tv::viewer::UserCacheFolder())) std::abort();
    created->startWorker();
    return created;
  }();
  const std::string text = R"({"request":{"rid":5,"cmd":"hello"}})";
  for (auto _ : state) {
    app->message(text);
    shell.waitForPost();
    app->drain();
    benchmark::DoNotOptimize(shell.last.data());
  }
  if (shell.last != std::string(tv::viewer::kReplyPrefix) + R"({"rid":5}))") state.SkipWithError("wrong reply");
  state.SetItemsProcessed(state.iterations());
  app->shutdown();
  std::filesystem::remove_all(home);
}
BENCHMARK(BM_HelloRoundTrip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
