#pragma once
// An answer that is given exactly once: by the GIO operation it waits for, or, should that not
// come in time, by a deadline on the main loop. A clipboard owner or a compositor that never
// answers must not hold the caller, and cancelling does not end every GDK operation (an X11
// selection read waits for its owner whatever the cancellable says), so the deadline answers by
// itself, and a callback that comes after it only frees what it holds. Main thread only.

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "base/error.h"

namespace tv::platform::linux_desktop {

template <class T>
class DeadlineAnswer : public std::enable_shared_from_this<DeadlineAnswer<T>> {
 public:
  using Answer = std::function<void(Result<T>)>;

  // lateText is the failure given at the deadline.
  static std::shared_ptr<DeadlineAnswer> Start(Answer answer, guint deadlineMs, std::string lateText) {
    std::shared_ptr<DeadlineAnswer> made(new DeadlineAnswer(std::move(answer), std::move(lateText)));
    // The timer holds the answer weakly: what keeps it is the operation's callback, which GIO may
    // still call long after the deadline.
    made->timer_ = g_timeout_add_full(G_PRIORITY_DEFAULT, deadlineMs, expired, new std::weak_ptr<DeadlineAnswer>(made),
                                      forgetWeak);
    return made;
  }
  DeadlineAnswer(const DeadlineAnswer&) = delete;
  DeadlineAnswer& operator=(const DeadlineAnswer&) = delete;
  ~DeadlineAnswer() {
    if (timer_ != 0) g_source_remove(timer_);
    g_object_unref(cancellable_);
  }

  // Gives the answer unless it has been given; says whether this call gave it.
  bool Give(Result<T> result) {
    if (answered_) return false;
    answered_ = true;
    if (timer_ != 0) g_source_remove(timer_);
    timer_ = 0;
    Answer answer = std::move(answer_);
    answer_ = nullptr;
    answer(std::move(result));
    return true;
  }
  bool Answered() const { return answered_; }
  // Cancelled at the deadline, for the operations that do end when asked to.
  GCancellable* Cancellable() const { return cancellable_; }

  // A strong reference as a GIO callback's user data; Take turns it back and ends it.
  gpointer Hold() { return new std::shared_ptr<DeadlineAnswer>(this->shared_from_this()); }
  static std::shared_ptr<DeadlineAnswer> Take(gpointer data) {
    auto* held = static_cast<std::shared_ptr<DeadlineAnswer>*>(data);
    std::shared_ptr<DeadlineAnswer> taken = std::move(*held);
    delete held;
    return taken;
  }

 private:
  DeadlineAnswer(Answer answer, std::string lateText) : answer_(std::move(answer)), lateText_(std::move(lateText)) {}

  static gboolean expired(gpointer data) {
    if (auto self = static_cast<std::weak_ptr<DeadlineAnswer>*>(data)->lock()) {
      self->timer_ = 0;
      self->Give(Fail(self->lateText_));
      g_cancellable_cancel(self->cancellable_);
    }
    return G_SOURCE_REMOVE;
  }
  static void forgetWeak(gpointer data) { delete static_cast<std::weak_ptr<DeadlineAnswer>*>(data); }

  Answer answer_;
  const std::string lateText_;
  GCancellable* cancellable_ = g_cancellable_new();
  guint timer_ = 0;
  bool answered_ = false;
};

}  // namespace tv::platform::linux_desktop
