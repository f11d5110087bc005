#include "viewer/linux/web_process_heap.h"

#include <glib.h>

namespace tv::viewer::linux_shell {

namespace {

// JSC_gcMaxHeapSize, in bytes: the engine's script heap counts as full at this size, so it collects
// when a cycle has allocated about this much instead of putting a due collection off. Without it the
// engine defers collections during a read (its projected collection rate stays above one) until
// about eight times its allowance has been allocated, and each cycle leaves some 256 MiB of dead
// 87 KB reply strings behind: the web process held 575-690 MiB on a 2 GiB read, whatever the
// transport. The value was measured with bench/engine/run (send, read and the 2 GiB read's peak
// with and without it) and with a page that keeps a large live heap, whose collections it must not
// make more frequent than they are worth. An engine-internal option, not an interface: an engine
// that ignores it runs the viewer as before, only with the larger peak.
constexpr const char* kWebProcessHeapBound = "33554432";  // 32 MiB

}  // namespace

void BoundWebProcessHeap() {
  // A value of the user's own wins (FALSE: no overwrite); 0 turns the bound off.
  g_setenv("JSC_gcMaxHeapSize", kWebProcessHeapBound, FALSE);
}

}  // namespace tv::viewer::linux_shell
