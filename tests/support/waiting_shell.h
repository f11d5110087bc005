#pragma once
// A viewer shell for benchmarks that drive the application core themselves: the calling thread
// plays the main thread and, like the platform's run loop, sleeps until the worker posts a drain.
// Every other platform call does nothing; scripts are counted and the last one kept.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "viewer/shell.h"

namespace tv::test {

class WaitingShell : public viewer::Shell {
 public:
  void PostDrain() override {
    std::lock_guard lock(mu_);
    ++posts_;
    posted_.notify_one();
  }
  void EvaluateScript(const std::string& script) override {
    last = script;
    ++scripts;
  }
  void CloseWindow() override {}
  void Terminate() override {}
  void ScheduleNoLaunchLink(double) override {}
  void ShowMessage(const std::string&, const std::string&, viewer::DialogIcon) override {}
  Status OpenViewer(const std::string&) override { return Ok(); }
  void RunEventsUntil(const std::function<bool()>&) override {}
  Result<std::string> UserRecordingsFolder() override { return Fail("keine Aufzeichnungen"); }
  std::string DragRefusedText() const override { return "nein"; }

  // Sleeps until a drain has been posted, and takes that post.
  void waitForPost() {
    std::unique_lock lock(mu_);
    posted_.wait(lock, [&] { return posts_ > 0; });
    --posts_;
  }

  std::string last;      // the script evaluated last (main thread)
  int64_t scripts = 0;   // scripts evaluated so far (main thread)

 private:
  std::mutex mu_;
  std::condition_variable posted_;
  int posts_ = 0;
};

}  // namespace tv::test
