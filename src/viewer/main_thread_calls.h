#pragma once
// Platform objects that may only be used on the main thread (AppKit's pasteboard, GTK's clipboard)
// are reached from the worker through here: the call is handed to the main thread as a job and the
// worker waits for its answer. The worker holds the host's lock while it waits, and the main thread
// closes the host at termination, so once shutting down has begun every pending and every new call
// fails at once instead of waiting for a main thread that is busy closing.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "base/error.h"

namespace tv::viewer {

// The answer of a call that was handed over while the viewer was ending.
inline constexpr const char* kEndingText = "Der lokale Viewer wird beendet";

class MainThreadCalls {
 public:
  using Job = std::function<void()>;
  // post queues a job for the main thread (any thread); runUntil runs the main thread's events
  // until its predicate holds (main thread only). Made on the main thread, which it remembers.
  MainThreadCalls(std::function<void(Job)> post, std::function<void(const std::function<bool()>&)> runUntil);
  MainThreadCalls(const MainThreadCalls&) = delete;
  MainThreadCalls& operator=(const MainThreadCalls&) = delete;

  // Runs start on the main thread and returns what it hands to its answer callback, which must be
  // called exactly once, at once or from a later main-thread event. From the main thread itself
  // start runs directly and the events run until the answer is there.
  template <class T>
  [[nodiscard]] Result<T> Call(std::function<void(std::function<void(Result<T>)>)> start);

  // From now on every waiting and every new call fails with kEndingText (main thread).
  void BeginShutdown();
  bool OnMainThread() const { return std::this_thread::get_id() == mainThread_; }

 private:
  struct shared {
    std::mutex mu;
    std::condition_variable answered;
    bool ending = false;
  };
  template <class T>
  struct slot {
    std::optional<Result<T>> answer;
  };

  std::shared_ptr<shared> state_ = std::make_shared<shared>();
  std::function<void(Job)> post_;
  std::function<void(const std::function<bool()>&)> runUntil_;
  const std::thread::id mainThread_ = std::this_thread::get_id();
};

template <class T>
[[nodiscard]] Result<T> MainThreadCalls::Call(std::function<void(std::function<void(Result<T>)>)> start) {
  auto state = state_;
  auto call = std::make_shared<slot<T>>();
  auto answer = [state, call](Result<T> result) {
    std::lock_guard lock(state->mu);
    if (!call->answer) call->answer.emplace(std::move(result));
    state->answered.notify_all();
  };
  auto done = [state, call] {
    std::lock_guard lock(state->mu);
    return call->answer.has_value() || state->ending;
  };
  {
    std::lock_guard lock(state->mu);
    if (state->ending) return Fail(kEndingText);
  }
  if (OnMainThread()) {
    start(answer);
    if (!done()) runUntil_(done);
  } else {
    post_([state, start = std::move(start), answer] {
      {
        // A call abandoned by shutting down never reaches the platform afterwards.
        std::lock_guard lock(state->mu);
        if (state->ending) return;
      }
      start(answer);
    });
    std::unique_lock lock(state->mu);
    state->answered.wait(lock, [&] { return call->answer.has_value() || state->ending; });
  }
  std::lock_guard lock(state->mu);
  if (call->answer) return std::move(*call->answer);
  return Fail(kEndingText);
}

}  // namespace tv::viewer
