#pragma once
// Under Wayland the compositor tells a client the selection only while one of its surfaces has the
// keyboard, and tells it anew each time the keyboard comes back; meanwhile what GDK knows of the
// clipboard may be long out of date. Every clipboard read goes through this gate: it passes once a
// window of ours has the keyboard and the compositor's word sent with it is in (one round trip
// after the activation), or gives up at the read's deadline. Under X11 the owner is asked on every
// read, so the gate passes at once. Main thread only.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>

typedef struct _GdkDisplay GdkDisplay;

namespace tv::platform::linux_desktop {

class ClipboardReadGate final : public std::enable_shared_from_this<ClipboardReadGate> {
 public:
  static std::shared_ptr<ClipboardReadGate> Make(GdkDisplay* display);
  ~ClipboardReadGate();
  ClipboardReadGate(const ClipboardReadGate&) = delete;
  ClipboardReadGate& operator=(const ClipboardReadGate&) = delete;

  // Calls open with what is left of deadlineMs (at least 1 ms) once the clipboard's content is
  // current (at once, from inside Pass, where it is already), or late when the deadline comes
  // first (at once where no window of ours exists). Exactly one of the two is called.
  void Pass(guint deadlineMs, std::function<void(guint leftMs)> open, std::function<void()> late);
  // Whether a window of ours has the keyboard now; always under X11.
  bool HasKeyboard() const { return !wayland_ || active_; }

 private:
  explicit ClipboardReadGate(GdkDisplay* display);
  void follow(void* window);
  void activationChanged();
  void confirmed(uint64_t epoch);
  void expired(uint64_t id);

  struct waiting {
    uint64_t id;
    gint64 deadlineUs;
    std::function<void(guint)> open;
    std::function<void()> late;
    guint timer;
  };

  GdkDisplay* display_;
  const bool wayland_;
  unsigned long toplevelsHandler_ = 0;
  bool active_ = false;
  // Counts the losses of the keyboard; a round trip started before the last loss confirms nothing.
  uint64_t epoch_ = 0;
  bool current_ = false;
  uint64_t nextId_ = 0;
  std::list<waiting> waiting_;
};

}  // namespace tv::platform::linux_desktop
