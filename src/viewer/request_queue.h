#pragma once
// The bounded first-in-first-out queue of page requests between the main thread and the worker.
// Putting never blocks; taking waits while it is empty. It is never closed.
//
// A taker that finds the queue empty first watches an atomic count for a short, bounded window
// before it sleeps: a request that follows soon (the next one of a transfer, or the answer the
// page sends back at once) is then taken without a thread wake-up, and an idle queue costs no
// more CPU than that one window. Putting wakes the taker only when it sleeps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include "connector/records.h"

namespace tv::viewer {

// A page request and the document it came from: the count of main-frame documents the web view
// had shown when it arrived, so that its answer can be kept from a document that never asked.
struct QueuedRequest {
  connector::Request request;
  uint64_t document = 0;
};

class RequestQueue {
 public:
  // How long Take watches for a request before it sleeps.
  static constexpr std::chrono::microseconds kSpinWindow{50};

  explicit RequestQueue(size_t capacity) : capacity_(capacity) {}

  // False when capacity requests are already waiting; the request is then not queued.
  bool TryPut(QueuedRequest request);
  // Waits for the next request.
  QueuedRequest Take();
  // How many requests wait now.
  size_t size();

 private:
  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable nonEmpty_;
  std::deque<QueuedRequest> waiting_;
  // waiting_.size(), readable without mu_.
  std::atomic<size_t> count_{0};
  // Takers asleep on nonEmpty_; guarded by mu_.
  size_t sleepers_ = 0;
};

}  // namespace tv::viewer
