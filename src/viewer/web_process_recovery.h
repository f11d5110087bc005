#pragma once
// What the viewer does when the web content process ends under it (a crash, the memory limit, a
// kill): the page comes back by itself once; a second end within a minute of the one before is
// no passing mishap, and the user gets the panel with its retry instead of a loop of reloads.

#include <chrono>
#include <optional>

namespace tv::viewer {

enum class Recovery { Reload, ShowFailure };

// Two ends of the web content process closer together than this show the failure panel.
inline constexpr std::chrono::seconds kWebProcessRecoveryWindow{60};

class WebProcessRecovery {
 public:
  // Called for every end of the web content process, with the time it was seen (main thread).
  Recovery onTerminated(std::chrono::steady_clock::time_point now);

 private:
  std::optional<std::chrono::steady_clock::time_point> lastTerminated_;
};

}  // namespace tv::viewer
