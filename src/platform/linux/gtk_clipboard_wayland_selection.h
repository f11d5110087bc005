#pragma once
// Setting the clipboard under Wayland, confirmed by the compositor. A compositor takes a selection
// only with the serial of an input event newer than the selection it holds, and drops a refused
// one without a word; GDK cannot tell, and a GDK clipboard whose claim was dropped ignores every
// later offer of other programs while it waits for a cancel that never comes. So the viewer sets
// its files itself, on a data device of its own next to GDK's: the compositor sends the selection
// it took to every data device of the client with the keyboard, this one too, and GDK's device
// learns it as any other program's offer. A refused write leaves both the compositor and GDK as
// they were. Main thread only.

#include <glib.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _GdkDisplay GdkDisplay;
struct wl_data_device;
struct wl_data_device_manager;
struct wl_data_offer;
struct wl_data_source;
struct wl_display;
struct wl_keyboard;
struct wl_pointer;
struct wl_seat;

namespace tv::platform::linux_desktop {

class WaylandSelection final : public std::enable_shared_from_this<WaylandSelection> {
 public:
  // Each content type with its bytes.
  using Content = std::vector<std::pair<std::string, std::string>>;

  // Null unless the display is a Wayland one whose compositor offers data devices.
  static std::shared_ptr<WaylandSelection> Make(GdkDisplay* display);
  ~WaylandSelection();
  WaylandSelection(const WaylandSelection&) = delete;
  WaylandSelection& operator=(const WaylandSelection&) = delete;

  // Offers content as the selection with the serial of our last input event, and calls done with
  // true once the compositor has sent it back as the selection, with false once it is plain that
  // it will not (its answer to the round trip behind the request came first), or after boundMs.
  void Set(Content content, guint boundMs, std::function<void(bool)> done);

  // The protocol's callbacks.
  void inputSerial(uint32_t serial);
  void offerType(wl_data_offer* offer, const char* type);
  void newOffer(wl_data_offer* offer);
  void dragOffer(wl_data_offer* offer);
  void selection(wl_data_offer* offer);
  void send(wl_data_source* source, const char* type, int fd);
  void cancelled(wl_data_source* source);
  void roundTrip(uint64_t write);
  void expired(uint64_t write);

 private:
  WaylandSelection() = default;
  void finish(bool taken);

  struct offered {
    wl_data_source* source = nullptr;
    Content content;
  };
  struct pending {
    uint64_t id = 0;
    offered write;
    std::function<void(bool)> done;
    guint timer = 0;
  };

  wl_display* display_ = nullptr;
  wl_data_device_manager* manager_ = nullptr;
  wl_data_device* device_ = nullptr;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  // The newest serial of a button or key press in a window of ours; 0 before any.
  uint32_t serial_ = 0;
  // Offers announced and not yet given up, with the types each carries.
  std::vector<std::pair<wl_data_offer*, std::vector<std::string>>> offers_;
  wl_data_offer* selection_ = nullptr;
  // Ours as the compositor's selection, until it is cancelled.
  offered current_;
  std::unique_ptr<pending> pending_;
  uint64_t nextWrite_ = 0;
};

}  // namespace tv::platform::linux_desktop
