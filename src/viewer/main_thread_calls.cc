/*
 * Keeps the two functions that reach the main thread and releases waiting calls at shutdown.
 */
#include "viewer/main_thread_calls.h"

namespace tv::viewer {

MainThreadCalls::MainThreadCalls(std::function<void(Job)> post,
                                 std::function<void(const std::function<bool()>&)> runUntil)
    : post_(std::move(post)), runUntil_(std::move(runUntil)) {}

void MainThreadCalls::BeginShutdown() {
  std::lock_guard lock(state_->mu);
  // Set under the lock, so a waiter cannot miss it between testing its condition and going to
  // sleep.
  state_->ending = true;
  state_->answered.notify_all();
}

}  // namespace tv::viewer
