#include "viewer/request_queue.h"

#include <thread>
#include <utility>

#include "viewer/spin_pause.h"

namespace tv::viewer {

bool RequestQueue::TryPut(QueuedRequest request) {
  bool wake;
  {
    std::lock_guard lock(mu_);
    if (waiting_.size() >= capacity_) return false;
    waiting_.push_back(std::move(request));
    count_.store(waiting_.size(), std::memory_order_release);
    // A taker counts itself under the lock before it sleeps, so none can be missed here; one that
    // is still watching count_ sees the request without being woken.
    wake = sleepers_ > 0;
  }
  if (wake) nonEmpty_.notify_one();
  return true;
}

QueuedRequest RequestQueue::Take() {
  // With a single hardware thread the putter could only run once the watching ends.
  static const bool watch = std::thread::hardware_concurrency() > 1;
  if (watch && count_.load(std::memory_order_acquire) == 0) {
    const auto until = std::chrono::steady_clock::now() + kSpinWindow;
    // Every few rounds the clock is read and the processor offered to others, so that a putter
    // sharing this one processor is not held up by the watching.
    for (unsigned round = 1; count_.load(std::memory_order_acquire) == 0; ++round) {
      SpinPause();
      if (round % 16 != 0) continue;
      if (std::chrono::steady_clock::now() >= until) break;
      std::this_thread::yield();
    }
  }
  std::unique_lock lock(mu_);
  while (waiting_.empty()) {
    ++sleepers_;
    nonEmpty_.wait(lock);
    --sleepers_;
  }
  QueuedRequest next = std::move(waiting_.front());
  waiting_.pop_front();
  count_.store(waiting_.size(), std::memory_order_release);
  return next;
}

size_t RequestQueue::size() {
  std::lock_guard lock(mu_);
  return waiting_.size();
}

}  // namespace tv::viewer
