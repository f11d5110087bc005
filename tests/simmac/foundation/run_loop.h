#pragma once
// The main thread's run loop: work posted from any thread and timers, each run inside its own
// autorelease pool, as NSApplication's event loop does.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace simmac {

class RunLoop {
 public:
  static RunLoop& Main();

  // Any thread: runs work on the main thread, in the order posted.
  void Post(std::function<void()> work);
  // Main thread: runs work once the delay has passed.
  void After(double seconds, std::function<void()> work);
  // Main thread: serves posted work and timers until Stop(); returns at once if already running.
  void Run();
  // Main thread: serves the loop until done() holds or the timeout passes; true if done() held.
  bool RunUntil(const std::function<bool()>& done, double timeoutSeconds);
  void Stop();

 private:
  // Runs one piece of work that is due, waiting at most until the deadline; false if none came.
  bool runOne(double deadline);

  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> posted_;
  std::multimap<std::pair<double, uint64_t>, std::function<void()>> timers_;
  uint64_t nextTimer_ = 0;
  bool stop_ = false;
};

}  // namespace simmac
