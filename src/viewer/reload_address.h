#pragma once
// Which address a reload of the viewer loads. The hand-off address carries a one-time token, so a
// portal refuses it a second time: a reload goes to the last viewer document the main frame
// committed, and to the hand-off address only while none has.

#include <string>
#include <string_view>
#include <utility>

namespace tv::viewer {

class ReloadAddress {
 public:
  ReloadAddress() = default;
  explicit ReloadAddress(std::string handOff) : handOff_(std::move(handOff)) {}

  // The main frame committed the document at address (main thread). Only a viewer document of
  // the portal that is not a hand-off page counts; a fragment only points into its document.
  void committed(std::string_view address);
  // What a reload loads now.
  const std::string& address() const { return lastViewer_.empty() ? handOff_ : lastViewer_; }

 private:
  std::string handOff_;
  std::string lastViewer_;
};

}  // namespace tv::viewer
