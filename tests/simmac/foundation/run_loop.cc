/*
 * Keeps posted work, timers and the stop flag behind one mutex and runs the work on the main
 * thread, one piece at a time. Run and RunUntil both loop over runOne, which takes a due item
 * under the lock and calls it after letting go. Post, After and Stop change that shared state and
 * then signal wake_, which ends a sleep in runOne early.
 */
#include "foundation/run_loop.h"

#include <chrono>

#include "runtime/objc.h"
#include "runtime/simmac.h"
#include "runtime/trace.h"

namespace simmac {

RunLoop& RunLoop::Main() {
  // Never destroyed: other threads may post while the process exits.
  static RunLoop* loop = new RunLoop;
  return *loop;
}

void RunLoop::Post(std::function<void()> work) {
  {
    std::lock_guard lock(mu_);
    posted_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void RunLoop::After(double seconds, std::function<void()> work) {
  RequireMainThread("RunLoop::After");
  {
    std::lock_guard lock(mu_);
    // The counter breaks ties, so timers due at the same moment fire in the order they were added.
    timers_.emplace(std::make_pair(MonotonicSeconds() + (seconds > 0 ? seconds : 0), nextTimer_++), std::move(work));
  }
  wake_.notify_one();
}

bool RunLoop::runOne(double deadline) {
  std::function<void()> work;
  {
    std::unique_lock lock(mu_);
    for (;;) {
      if (stop_) return false;
      // Posted work goes before timers, even overdue ones.
      if (!posted_.empty()) {
        work = std::move(posted_.front());
        posted_.pop_front();
        break;
      }
      double now = MonotonicSeconds();
      if (!timers_.empty() && timers_.begin()->first.first <= now) {
        work = std::move(timers_.begin()->second);
        timers_.erase(timers_.begin());
        break;
      }
      // Sleeps until the deadline or the first timer, whichever is nearer: at 10.0 with deadline
      // 10.01 and a timer at 10.004, it waits 0.004 s, then checks everything again.
      double until = deadline;
      if (!timers_.empty() && timers_.begin()->first.first < until) until = timers_.begin()->first.first;
      if (until <= now) return false;
      wake_.wait_for(lock, std::chrono::duration<double>(until - now));
    }
  }
  // The lock is released by now, so work may call Post, After or Stop itself.
  void* pool = objc_autoreleasePoolPush();
  work();
  objc_autoreleasePoolPop(pool);
  return true;
}

void RunLoop::Run() {
  RequireMainThread("RunLoop::Run");
  for (;;) {
    {
      std::lock_guard lock(mu_);
      if (stop_) {
        // Cleared so that a later Run serves again.
        stop_ = false;
        return;
      }
    }
    runOne(MonotonicSeconds() + 3600);
  }
}

bool RunLoop::RunUntil(const std::function<bool()>& done, double timeoutSeconds) {
  RequireMainThread("RunLoop::RunUntil");
  const double deadline = MonotonicSeconds() + timeoutSeconds;
  while (!done()) {
    double now = MonotonicSeconds();
    if (now >= deadline) return false;
    // Wake up now and then to look at done() again.
    runOne(now + 0.01 < deadline ? now + 0.01 : deadline);
  }
  return true;
}

void RunLoop::Stop() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_one();
}

}  // namespace simmac
