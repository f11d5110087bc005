#include "viewer/linux/web_process_memory.h"

#include <webkit/webkit.h>

#include "viewer/linux/bench_variant.h"

namespace tv::viewer::linux_shell {

namespace {

// MB. The viewer page itself needs far less; the rest is garbage of replies already delivered.
constexpr guint kWebMemoryLimit = 512;
// Fractions of the limit where the handler starts to release memory, and where it does so hard.
// The process is never ended for its memory (a kill threshold of 0): a transfer is worth more.
constexpr double kConservativeThreshold = 0.5;
constexpr double kStrictThreshold = 0.8;
// Seconds between looks at the memory: at the default of 30, a read of 100 MB/s is long past the
// limit before the first.
constexpr double kPollInterval = 0.5;

}  // namespace

WebKitWebContext* MakeWebContext() {
  if (!BenchOwnWebMemory()) return WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, nullptr));
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, kWebMemoryLimit);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, kConservativeThreshold);
  webkit_memory_pressure_settings_set_strict_threshold(settings, kStrictThreshold);
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_poll_interval(settings, kPollInterval);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
  webkit_memory_pressure_settings_free(settings);
  return context;
}

}  // namespace tv::viewer::linux_shell
