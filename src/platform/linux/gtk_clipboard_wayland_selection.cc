/*
 * Claims the Wayland selection with a data source of our own and learns from a second data device
 * whether the compositor took it. Set sends the request with a sync behind it; an offer that comes
 * back with the same types finishes the write as taken, while the sync's answer, a cancel or the
 * timer finishes it as refused. A taken write moves from pending_ to current_, and send serves
 * pastes from its bytes until cancelled drops them. The protocol listeners reach the object
 * through a raw pointer, which holds because the destructor destroys the proxies they are attached
 * to.
 */
#include "platform/linux/gtk_clipboard_wayland_selection.h"

#include <gio/gunixoutputstream.h>
#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/wayland/gdkwayland.h>
#include <wayland-client.h>
#endif

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace tv::platform::linux_desktop {

#ifdef GDK_WINDOWING_WAYLAND

namespace {

// A paste that the other program never reads to its end must not keep the bytes for ever.
inline constexpr guint kServeBoundMs = 5000;

WaylandSelection* self(void* data) { return static_cast<WaylandSelection*>(data); }

// Newer, in the protocol's wrapping order of serials.
bool newer(uint32_t serial, uint32_t than) { return static_cast<int32_t>(serial - than) > 0; }

// The empty handlers must stay: libwayland aborts the process when an event arrives whose listener
// entry is null.
const wl_data_offer_listener offerListener = {
    .offer = [](void* data, wl_data_offer* offer, const char* type) { self(data)->offerType(offer, type); },
    .source_actions = [](void*, wl_data_offer*, uint32_t) {},
    .action = [](void*, wl_data_offer*, uint32_t) {},
};

const wl_data_device_listener deviceListener = {
    .data_offer =
        [](void* data, wl_data_device*, wl_data_offer* offer) {
          // The offer's types follow directly after this event, so the listener has to be attached
          // here or they would be lost.
          wl_data_offer_add_listener(offer, &offerListener, data);
          self(data)->newOffer(offer);
        },
    // Offers of a drag are GDK's to handle; this device has no use for them.
    .enter = [](void* data, wl_data_device*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t,
                wl_data_offer* offer) { self(data)->dragOffer(offer); },
    .leave = [](void*, wl_data_device*) {},
    .motion = [](void*, wl_data_device*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    .drop = [](void*, wl_data_device*) {},
    .selection = [](void* data, wl_data_device*, wl_data_offer* offer) { self(data)->selection(offer); },
};

// The descriptor that comes with send is ours to close, which WaylandSelection::send does on each
// of its paths.
const wl_data_source_listener sourceListener = {
    .target = [](void*, wl_data_source*, const char*) {},
    .send = [](void* data, wl_data_source* source, const char* type,
               int32_t fd) { self(data)->send(source, type, fd); },
    .cancelled = [](void* data, wl_data_source* source) { self(data)->cancelled(source); },
    .dnd_drop_performed = [](void*, wl_data_source*) {},
    .dnd_finished = [](void*, wl_data_source*) {},
    .action = [](void*, wl_data_source*, uint32_t) {},
};

// Only the serials of presses count: they are what a compositor takes as the user's doing.
const wl_pointer_listener pointerListener = {
    .enter = [](void*, wl_pointer*, uint32_t, wl_surface*, wl_fixed_t, wl_fixed_t) {},
    .leave = [](void*, wl_pointer*, uint32_t, wl_surface*) {},
    .motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {},
    .button =
        [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
          if (state == WL_POINTER_BUTTON_STATE_PRESSED) self(data)->inputSerial(serial);
        },
    .axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {},
    .frame = [](void*, wl_pointer*) {},
    .axis_source = [](void*, wl_pointer*, uint32_t) {},
    .axis_stop = [](void*, wl_pointer*, uint32_t, uint32_t) {},
    .axis_discrete = [](void*, wl_pointer*, uint32_t, int32_t) {},
    .axis_value120 = [](void*, wl_pointer*, uint32_t, int32_t) {},
};

// The keymap itself is not needed, but its descriptor belongs to the receiver and would leak with
// each keymap event if it were not closed.
const wl_keyboard_listener keyboardListener = {
    .keymap = [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); },
    .enter = [](void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {},
    .leave = [](void*, wl_keyboard*, uint32_t, wl_surface*) {},
    .key =
        [](void* data, wl_keyboard*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
          if (state == WL_KEYBOARD_KEY_STATE_PRESSED) self(data)->inputSerial(serial);
        },
    .modifiers = [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    .repeat_info = [](void*, wl_keyboard*, int32_t, int32_t) {},
};

// Filled in by the registry listener; a name still 0 after the round trip means that no manager
// was announced.
struct managerGlobal {
  uint32_t name = 0;
  uint32_t version = 0;
};

const wl_registry_listener registryListener = {
    .global =
        [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
          if (std::strcmp(interface, wl_data_device_manager_interface.name) != 0) return;
          *static_cast<managerGlobal*>(data) = {name, version};
        },
    .global_remove = [](void*, wl_registry*, uint32_t) {},
};

// The compositor's data device manager, bound on a queue of our own so that finding it runs none of
// GDK's events, then handed to the queue GDK dispatches.
wl_data_device_manager* bindManager(wl_display* display) {
  wl_event_queue* queue = wl_display_create_queue(display);
  // The queue is set on a wrapper, not on the display itself, whose other objects keep theirs. The
  // registry made from the wrapper is on our queue from the start, so none of its events can land
  // on another.
  auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
  wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), queue);
  wl_registry* registry = wl_display_get_registry(wrapper);
  managerGlobal found;
  wl_registry_add_listener(registry, &registryListener, &found);
  wl_data_device_manager* manager = nullptr;
  // One round trip is enough, as the compositor announces its globals before it answers the sync
  // that follows the registry request.
  if (wl_display_roundtrip_queue(display, queue) >= 0 && found.name != 0) {
    // Binding a higher version than announced is a protocol error, and the listeners here cover
    // events up to version 3: an announced 2 binds 2, an announced 4 binds 3.
    manager = static_cast<wl_data_device_manager*>(wl_registry_bind(
        registry, found.name, &wl_data_device_manager_interface, std::min<uint32_t>(found.version, 3)));
    // Null means the default queue. Objects later made from the manager inherit it, so the
    // device's and the sources' events arrive there as well.
    wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(manager), nullptr);
  }
  // The objects on the queue go before the queue itself.
  wl_registry_destroy(registry);
  wl_proxy_wrapper_destroy(wrapper);
  wl_event_queue_destroy(queue);
  return manager;
}

// Names a write by its number, so an answer or a timer that outlives its write can be told from
// one for the write now pending.
struct writeRef {
  std::weak_ptr<WaylandSelection> selection;
  uint64_t write;
};

const wl_callback_listener roundTripListener = {
    .done =
        [](void* data, wl_callback* callback, uint32_t) {
          std::unique_ptr<writeRef> ref(static_cast<writeRef*>(data));
          wl_callback_destroy(callback);
          if (auto selection = ref->selection.lock()) selection->roundTrip(ref->write);
        },
};

// One paste served: the bytes written to the other program's pipe, which is closed after them.
struct serving {
  GOutputStream* stream;
  GCancellable* cancellable;
  // The asynchronous write does not copy its buffer, so the bytes have to live here until it
  // completes.
  std::string bytes;
  guint timer = 0;
  ~serving() {
    // The timer is 0 once it has fired, as GLib has then removed the source itself.
    if (timer != 0) g_source_remove(timer);
    g_object_unref(cancellable);
    // Dropping the last reference closes the stream and with it the descriptor, which is how the
    // reader sees the end of the data.
    g_object_unref(stream);
  }
};

// Takes over the descriptor and a copy of the bytes. The record belongs to the running write and
// is freed in its completion callback, nowhere else.
void serve(int fd, std::string bytes) {
  auto* paste = new serving{g_unix_output_stream_new(fd, TRUE), g_cancellable_new(), std::move(bytes)};
  paste->timer = g_timeout_add(
      kServeBoundMs,
      +[](gpointer data) -> gboolean {
        auto* paste = static_cast<serving*>(data);
        paste->timer = 0;
        // Cancelling does not free the record: the write then completes with an error, and its
        // callback does that.
        g_cancellable_cancel(paste->cancellable);
        return G_SOURCE_REMOVE;
      },
      paste);
  g_output_stream_write_all_async(
      paste->stream, paste->bytes.data(), paste->bytes.size(), G_PRIORITY_DEFAULT, paste->cancellable,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<serving> paste(static_cast<serving*>(data));
        // The outcome is not looked at, since a paste cut short or cancelled leaves nothing
        // further to do here.
        g_output_stream_write_all_finish(G_OUTPUT_STREAM(source), result, nullptr, nullptr);
      },
      paste);
}

// A set, so that neither order nor repeats count: text/plain and text/uri-list match an offer that
// lists them the other way round.
std::set<std::string> typesOf(const WaylandSelection::Content& content) {
  std::set<std::string> types;
  for (const auto& [type, bytes] : content) types.insert(type);
  return types;
}

}  // namespace

std::shared_ptr<WaylandSelection> WaylandSelection::Make(GdkDisplay* display) {
  if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) return nullptr;
  GdkSeat* seat = gdk_display_get_default_seat(display);
  if (seat == nullptr) return nullptr;
  // The seat and the display stay GDK's and are not released here; the manager, device, pointer
  // and keyboard are ours and go in the destructor.
  wl_seat* waylandSeat = gdk_wayland_seat_get_wl_seat(seat);
  wl_display* waylandDisplay = gdk_wayland_display_get_wl_display(display);
  wl_data_device_manager* manager = bindManager(waylandDisplay);
  if (manager == nullptr) return nullptr;
  std::shared_ptr<WaylandSelection> made(new WaylandSelection());
  made->display_ = waylandDisplay;
  made->manager_ = manager;
  made->device_ = wl_data_device_manager_get_data_device(manager, waylandSeat);
  wl_data_device_add_listener(made->device_, &deviceListener, made.get());
  // Asking a seat for a pointer or keyboard it has never had is a protocol error, hence the check
  // before each request.
  const GdkSeatCapabilities capabilities = gdk_seat_get_capabilities(seat);
  if (capabilities & GDK_SEAT_CAPABILITY_POINTER) {
    made->pointer_ = wl_seat_get_pointer(waylandSeat);
    wl_pointer_add_listener(made->pointer_, &pointerListener, made.get());
  }
  if (capabilities & GDK_SEAT_CAPABILITY_KEYBOARD) {
    made->keyboard_ = wl_seat_get_keyboard(waylandSeat);
    wl_keyboard_add_listener(made->keyboard_, &keyboardListener, made.get());
  }
  wl_display_flush(waylandDisplay);
  return made;
}

WaylandSelection::~WaylandSelection() {
  if (pending_ && pending_->timer != 0) g_source_remove(pending_->timer);
  // Sources and offers are destroyed before the device and the manager they came from. selection_
  // needs no call of its own, as it points at an offer held in offers_.
  if (pending_ && pending_->write.source != nullptr) wl_data_source_destroy(pending_->write.source);
  if (current_.source != nullptr) wl_data_source_destroy(current_.source);
  for (auto& [offer, types] : offers_) wl_data_offer_destroy(offer);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (device_ != nullptr) wl_data_device_destroy(device_);
  if (manager_ != nullptr) wl_data_device_manager_destroy(manager_);
}

void WaylandSelection::inputSerial(uint32_t serial) {
  // Pointer and keyboard share this one serial, and an older one never replaces a newer. The
  // comparison survives the wrap: 5 after 0xFFFFFFFE differs by 7 and counts as newer. 0 stands
  // for no press yet, so the first serial is taken without comparing.
  if (serial_ == 0 || newer(serial, serial_)) serial_ = serial;
}

// The list of types starts empty; offerType fills it before the event that says what the offer is
// for.
void WaylandSelection::newOffer(wl_data_offer* offer) { offers_.emplace_back(offer, std::vector<std::string>{}); }

void WaylandSelection::dragOffer(wl_data_offer* offer) {
  auto found =
      std::find_if(offers_.begin(), offers_.end(), [offer](const auto& known) { return known.first == offer; });
  // A drag may enter without an offer; null is never in the list, so that case ends here too.
  if (found == offers_.end()) return;
  wl_data_offer_destroy(offer);
  offers_.erase(found);
}

void WaylandSelection::offerType(wl_data_offer* offer, const char* type) {
  for (auto& [known, types] : offers_) {
    if (known == offer) types.emplace_back(type);
  }
}

void WaylandSelection::selection(wl_data_offer* offer) {
  // Every offer but the selection's is given up.
  std::vector<std::string> types;
  for (auto it = offers_.begin(); it != offers_.end();) {
    if (it->first == offer) {
      // The current selection's offer stays in the list and is destroyed when a later selection
      // event names another or none.
      types = it->second;
      ++it;
      continue;
    }
    wl_data_offer_destroy(it->first);
    it = offers_.erase(it);
  }
  selection_ = offer;
  // A null offer means that the clipboard is empty, which cannot be the echo of a write.
  if (!pending_ || offer == nullptr) return;
  // Another program's selection, sent with the keyboard meanwhile, is not the answer.
  if (std::set<std::string>(types.begin(), types.end()) == typesOf(pending_->write.content)) finish(true);
}

void WaylandSelection::send(wl_data_source* source, const char* type, int fd) {
  // The pending source counts as well: the compositor may have taken it and passed on a paste
  // before its echo has been handled here.
  const offered* from = source == current_.source                      ? &current_
                        : pending_ && source == pending_->write.source ? &pending_->write
                                                                       : nullptr;
  if (from != nullptr) {
    for (const auto& [offeredType, bytes] : from->content) {
      // serve gets its own copy, so a paste under way is not disturbed when the content is
      // cancelled or replaced. For an unknown source or type the descriptor is closed with nothing
      // written, and the reader gets an empty result.
      if (offeredType == type) return serve(fd, bytes);
    }
  }
  ::close(fd);
}

void WaylandSelection::cancelled(wl_data_source* source) {
  // Another program's selection or a newer one of ours has replaced this one. Clearing current_
  // also keeps finish and the destructor from destroying the source a second time.
  if (source == current_.source) {
    wl_data_source_destroy(source);
    current_ = {};
    return;
  }
  // The compositor has turned the pending write down or already replaced it; finish destroys the
  // source.
  if (pending_ && source == pending_->write.source) finish(false);
}

void WaylandSelection::Set(Content content, guint boundMs, std::function<void(bool)> done) {
  // One at a time: the connector asks for the next only once this one is answered.
  if (pending_) return done(false);
  auto write = std::make_unique<pending>();
  write->id = nextWrite_++;
  write->done = std::move(done);
  write->write.source = wl_data_device_manager_create_data_source(manager_);
  wl_data_source_add_listener(write->write.source, &sourceListener, this);
  // The types are declared before the selection is requested, because the compositor announces
  // them to other programs from the source.
  for (const auto& [type, bytes] : content) wl_data_source_offer(write->write.source, type.c_str());
  write->write.content = std::move(content);
  // The destroy notify frees the reference whether the timer fires or finish removes it.
  write->timer = g_timeout_add_full(
      G_PRIORITY_DEFAULT, boundMs,
      +[](gpointer data) -> gboolean {
        auto* ref = static_cast<writeRef*>(data);
        if (auto selection = ref->selection.lock()) selection->expired(ref->write);
        return G_SOURCE_REMOVE;
      },
      new writeRef{weak_from_this(), write->id}, +[](gpointer data) { delete static_cast<writeRef*>(data); });
  // With no press seen yet the serial is 0; the request is sent all the same, and the answer shows
  // what the compositor made of it.
  wl_data_device_set_selection(device_, write->write.source, serial_);
  // The compositor answers requests in order: an echo comes before this round trip's answer.
  wl_callback* callback = wl_display_sync(display_);
  wl_callback_add_listener(callback, &roundTripListener, new writeRef{weak_from_this(), write->id});
  // Being stored after the requests loses no answer, since events are dispatched from the main
  // loop and not by the calls here.
  pending_ = std::move(write);
  wl_display_flush(display_);
}

void WaylandSelection::roundTrip(uint64_t write) {
  // A taken write was finished by its echo before this answer. If write 3 was taken, pending_ is
  // by now null or holds write 4, and the answer for 3 does nothing.
  if (pending_ && pending_->id == write) finish(false);
}

void WaylandSelection::expired(uint64_t write) {
  if (!pending_ || pending_->id != write) return;
  // The timer's callback is running and removes its source by its return value, so finish must not
  // remove it again.
  pending_->timer = 0;
  finish(false);
}

void WaylandSelection::finish(bool taken) {
  // Callers make sure that a write is pending. It is moved out first and done is called last, so
  // that done may call Set again at once and find no write in the way.
  std::unique_ptr<pending> write = std::move(pending_);
  if (write->timer != 0) g_source_remove(write->timer);
  if (taken) {
    // The compositor cancels the one it held before, ours too.
    if (current_.source != nullptr) wl_data_source_destroy(current_.source);
    // The source and its bytes move together, so later pastes are served from current_.
    current_ = std::move(write->write);
  } else {
    // Never the selection: no program can ask it for anything.
    wl_data_source_destroy(write->write.source);
  }
  write->done(taken);
}

#else

// Without GDK's Wayland backend no object is ever made, so the methods that the protocol listeners
// would call need no definition here.
std::shared_ptr<WaylandSelection> WaylandSelection::Make(GdkDisplay*) { return nullptr; }
WaylandSelection::~WaylandSelection() = default;

#endif

}  // namespace tv::platform::linux_desktop
