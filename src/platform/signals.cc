/*
 * Ignores SIGXFSZ for the whole process; the setting survives exec.
 */
#include "platform/signals.h"

#include <csignal>

namespace tv::platform {

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tv::platform
