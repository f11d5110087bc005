#pragma once
// The bounded first-in-first-out queue of page requests between the main thread and the worker.
// Putting never blocks; taking waits while it is empty. It is never closed.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

#include "connector/records.h"

namespace tv::viewer {

class RequestQueue {
 public:
  explicit RequestQueue(size_t capacity) : capacity_(capacity) {}

  // False when capacity requests are already waiting; the request is then not queued.
  bool TryPut(connector::Request request);
  // Waits for the next request.
  connector::Request Take();
  size_t capacity() const { return capacity_; }
  // How many requests wait now.
  size_t size();

 private:
  const size_t capacity_;
  std::mutex mu_;
  std::condition_variable nonEmpty_;
  std::deque<connector::Request> waiting_;
};

}  // namespace tv::viewer
