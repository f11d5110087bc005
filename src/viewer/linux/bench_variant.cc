#include "viewer/linux/bench_variant.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>

#include "viewer/reply_script.h"

namespace tv::viewer::linux_shell {

std::string_view BenchReplyPrefix(std::string_view chosen) {
#ifdef TV_TEST_TLS
  const char* asked = std::getenv("TV_BENCH_REPLY");
  if (asked != nullptr && std::string_view(asked) == "guarded") return kReplyPrefix;
#endif
  return chosen;
}

WebKitWebContext* BenchWebContext() {
#ifdef TV_TEST_TLS
  const char* asked = std::getenv("TV_BENCH_WEB_MEMORY");
  if (asked == nullptr || *asked == '\0') return nullptr;
  unsigned limit = 0;
  double conservative = 0;
  double strict = 0;
  double poll = 0;
  char rest = 0;
  if (std::sscanf(asked, "%u:%lf:%lf:%lf%c", &limit, &conservative, &strict, &poll, &rest) != 4 || limit == 0 ||
      !(conservative > 0 && conservative < strict && strict <= 1) || !(poll > 0)) {
    std::fprintf(stderr, "TV_BENCH_WEB_MEMORY: LIMIT:CONSERVATIVE:STRICT:POLL erwartet, nicht %s\n", asked);
    return nullptr;
  }
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(settings, limit);
  webkit_memory_pressure_settings_set_conservative_threshold(settings, conservative);
  webkit_memory_pressure_settings_set_strict_threshold(settings, strict);
  // Never ended for its memory: a transfer is worth more.
  webkit_memory_pressure_settings_set_kill_threshold(settings, 0);
  webkit_memory_pressure_settings_set_poll_interval(settings, poll);
  auto* context =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", settings, nullptr));
  webkit_memory_pressure_settings_free(settings);
  return context;
#else
  return nullptr;
#endif
}

}  // namespace tv::viewer::linux_shell
