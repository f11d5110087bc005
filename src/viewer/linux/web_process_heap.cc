#include "viewer/linux/web_process_heap.h"

#include <glib.h>

namespace tv::viewer::linux_shell {

namespace {

// JSC_gcMaxHeapSize, in bytes: the engine's script heap counts as full at this size, so it collects
// when a cycle has allocated about this much instead of putting a due collection off. Without it the
// engine defers collections during a read (its projected collection rate stays above one) until
// about eight times its allowance has been allocated, and each cycle leaves some 256 MiB of dead
// 87 KB reply strings behind: the web process held 720-880 MiB on a 2 GiB read, whatever the
// transport. Measured with bench/engine/run in interleaved rounds against no bound and the other
// values: the 2 GiB read peaked at about 395 MiB with 32 MiB, 415 MiB with 48 and 450-460 MiB with
// 64; send and read ran at 0.8-1.05 x the engine's own floor with each of the three, none apart
// from the others or slower than without a bound beyond the rounds' spread. 48 MiB keeps the peak
// well under 450 MiB, which 64 MiB reaches. A page that keeps 3 million objects alive read as fast
// with it as without, and peaked some 900 MiB lower. An engine-internal option, not an
// interface: an engine that ignores it runs the viewer as before, only with the larger peak.
constexpr const char* kWebProcessHeapBound = "50331648";  // 48 MiB

}  // namespace

void BoundWebProcessHeap() {
  // A value of the user's own wins (FALSE: no overwrite); 0 turns the bound off.
  g_setenv("JSC_gcMaxHeapSize", kWebProcessHeapBound, FALSE);
}

}  // namespace tv::viewer::linux_shell
