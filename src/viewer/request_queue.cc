#include "viewer/request_queue.h"

#include <utility>

namespace tv::viewer {

bool RequestQueue::TryPut(connector::Request request) {
  {
    std::lock_guard lock(mu_);
    if (waiting_.size() >= capacity_) return false;
    waiting_.push_back(std::move(request));
  }
  nonEmpty_.notify_one();
  return true;
}

connector::Request RequestQueue::Take() {
  std::unique_lock lock(mu_);
  nonEmpty_.wait(lock, [this] { return !waiting_.empty(); });
  connector::Request next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}

size_t RequestQueue::size() {
  std::lock_guard lock(mu_);
  return waiting_.size();
}

}  // namespace tv::viewer
