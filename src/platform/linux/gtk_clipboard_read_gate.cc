/*
 * Turns the activation of our GTK windows into one question, whether clipboard content can be read
 * now, and holds reads back until it can. Gaining the keyboard sends a sync to the compositor; its
 * answer, if the epoch it carries still holds, marks the content current and releases the waiting
 * reads. Losing the keyboard advances the epoch and closes the gate again, while reads already
 * waiting stay in the list. Each waiting read has its own timer, and whichever of confirmed and
 * expired takes the entry out first makes the call.
 */
#include "platform/linux/gtk_clipboard_read_gate.h"

#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#endif

#include <algorithm>
#include <utility>

namespace tv::platform::linux_desktop {

namespace {

bool isWayland([[maybe_unused]] GdkDisplay* display) {
#ifdef GDK_WINDOWING_WAYLAND
  return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
#else
  return false;
#endif
}

// Whether any window of ours has the keyboard now.
bool anyActive() {
  GListModel* toplevels = gtk_window_get_toplevels();
  bool active = false;
  for (guint i = 0; i < g_list_model_get_n_items(toplevels) && !active; ++i) {
    // The model hands out a new reference with each item, so it is dropped before the loop can end
    // early.
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
    active = gtk_window_is_active(window);
    g_object_unref(window);
  }
  return active;
}

#ifdef GDK_WINDOWING_WAYLAND
struct roundTrip {
  std::weak_ptr<ClipboardReadGate> gate;
  uint64_t epoch;
  // A function rather than a direct call, because confirmed is private and the listener is no
  // member.
  std::function<void(ClipboardReadGate&, uint64_t)> done;
};

void roundTripDone(void* data, wl_callback* callback, uint32_t) {
  // Owns the record from here on, so it is freed even where the gate has gone.
  std::unique_ptr<roundTrip> trip(static_cast<roundTrip*>(data));
  wl_callback_destroy(callback);
  if (auto gate = trip->gate.lock()) trip->done(*gate, trip->epoch);
}

const wl_callback_listener roundTripListener = {roundTripDone};
#endif

}  // namespace

std::shared_ptr<ClipboardReadGate> ClipboardReadGate::Make(GdkDisplay* display) {
  // The gate must be in a shared_ptr before activationChanged runs, since weak_from_this yields
  // nothing inside the constructor.
  std::shared_ptr<ClipboardReadGate> gate(new ClipboardReadGate(display));
  if (!gate->wayland_) return gate;
  GListModel* toplevels = gtk_window_get_toplevels();
  gate->toplevelsHandler_ = g_signal_connect_swapped(
      toplevels, "items-changed",
      G_CALLBACK(+[](ClipboardReadGate* self, guint position, guint, guint added, GListModel* model) {
        for (guint i = position; i < position + added; ++i) {
          GObject* window = G_OBJECT(g_list_model_get_item(model, i));
          self->follow(window);
          g_object_unref(window);
        }
        // The window that had the keyboard may be the one just removed, so the state is worked out
        // anew after any change of the list.
        self->activationChanged();
      }),
      gate.get());
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    GObject* window = G_OBJECT(g_list_model_get_item(toplevels, i));
    gate->follow(window);
    g_object_unref(window);
  }
  // A window may be active already, and no signal would tell of that.
  gate->activationChanged();
  return gate;
}

ClipboardReadGate::ClipboardReadGate(GdkDisplay* display) : display_(display), wayland_(isWayland(display)) {}

ClipboardReadGate::~ClipboardReadGate() {
  if (toplevelsHandler_ != 0) {
    GListModel* toplevels = gtk_window_get_toplevels();
    g_signal_handler_disconnect(toplevels, toplevelsHandler_);
    for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
      gpointer window = g_list_model_get_item(toplevels, i);
      g_signal_handlers_disconnect_by_data(window, this);
      g_object_unref(window);
    }
  }
  // Removing a source also runs its destroy notify, which frees the timerData.
  for (auto& wait : waiting_) g_source_remove(wait.timer);
}

void ClipboardReadGate::follow(void* window) {
  // A window listed again is followed once.
  g_signal_handlers_disconnect_by_data(window, this);
  g_signal_connect_swapped(window, "notify::is-active",
                           G_CALLBACK(+[](ClipboardReadGate* self) { self->activationChanged(); }), this);
}

void ClipboardReadGate::activationChanged() {
  const bool active = anyActive();
  // Works on changes of the whole only: a second notification with the same result starts no
  // further round trip.
  if (active == active_) return;
  active_ = active;
  if (!active) {
    ++epoch_;
    current_ = false;
    return;
  }
#ifdef GDK_WINDOWING_WAYLAND
  // The compositor sends the selection with the keyboard's arrival, and GDK may see the window's
  // activation before or after it; whatever the compositor sent before our round trip's answer is
  // in by then.
  wl_display* wayland = gdk_wayland_display_get_wl_display(display_);
  wl_callback* callback = wl_display_sync(wayland);
  // The epoch is taken as it is now. Gain, loss and gain again send syncs with epochs 0 and 1; the
  // answer to the first finds epoch_ at 1 and is ignored.
  wl_callback_add_listener(
      callback, &roundTripListener,
      new roundTrip{weak_from_this(), epoch_, [](ClipboardReadGate& gate, uint64_t epoch) { gate.confirmed(epoch); }});
  wl_display_flush(wayland);
#endif
}

void ClipboardReadGate::confirmed(uint64_t epoch) {
  if (epoch != epoch_ || !active_) return;
  current_ = true;
  // Each read may start others; those pass at once, since the gate is open now.
  std::list<waiting> ready = std::move(waiting_);
  // A list that was moved from has unspecified content, so it is emptied before a read can add to
  // it.
  waiting_.clear();
  const gint64 now = g_get_monotonic_time();
  for (auto& wait : ready) {
    g_source_remove(wait.timer);
    // Rounds up to whole milliseconds: 1500 us left give 2 ms. A deadline already past gives 1,
    // not a negative number that the unsigned type would turn huge.
    const gint64 leftMs = std::max<gint64>(1, (wait.deadlineUs - now + 999) / 1000);
    wait.open(static_cast<guint>(leftMs));
  }
}

void ClipboardReadGate::expired(uint64_t id) {
  auto found = std::find_if(waiting_.begin(), waiting_.end(), [id](const waiting& wait) { return wait.id == id; });
  if (found == waiting_.end()) return;
  // The callback is taken out and the entry erased first, since late may call Pass again and
  // change the list.
  auto late = std::move(found->late);
  waiting_.erase(found);
  late();
}

void ClipboardReadGate::Pass(guint deadlineMs, std::function<void(guint leftMs)> open, std::function<void()> late) {
  if (!wayland_ || current_) return open(deadlineMs);
  // With no window at all (the start-up, before the viewer's is made) nothing can bring the
  // keyboard within the deadline.
  if (g_list_model_get_n_items(gtk_window_get_toplevels()) == 0) return late();
  struct timerData {
    std::weak_ptr<ClipboardReadGate> gate;
    uint64_t id;
  };
  const uint64_t id = nextId_++;
  // The destroy notify frees the record both when the timer fires and when confirmed removes it.
  const guint timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, deadlineMs,
      +[](gpointer data) -> gboolean {
        auto* timer = static_cast<timerData*>(data);
        if (auto gate = timer->gate.lock()) gate->expired(timer->id);
        return G_SOURCE_REMOVE;
      },
      new timerData{weak_from_this(), id}, +[](gpointer data) { delete static_cast<timerData*>(data); });
  waiting_.push_back(
      {id, g_get_monotonic_time() + static_cast<gint64>(deadlineMs) * 1000, std::move(open), std::move(late), timer});
}

}  // namespace tv::platform::linux_desktop
