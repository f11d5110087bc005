#include "viewer/web_process_recovery.h"

namespace tv::viewer {

Recovery WebProcessRecovery::onTerminated(std::chrono::steady_clock::time_point now) {
  // Measured from the last end, whatever was done about it: a page that dies again soon after the
  // user's retry from the panel shows the panel again rather than reloading on its own.
  const bool soonAgain = lastTerminated_ && now - *lastTerminated_ < kWebProcessRecoveryWindow;
  lastTerminated_ = now;
  return soonAgain ? Recovery::ShowFailure : Recovery::Reload;
}

}  // namespace tv::viewer
