#pragma once
// Test and demo builds only: lets the engine benchmark run variants of the viewer next to the viewer
// as it is, in one run. TV_BENCH_REPLY=guarded gives the guarded reply call; TV_BENCH_WEB_MEMORY=
// LIMIT:CONSERVATIVE:STRICT:POLL (MB, fractions of the limit, seconds) gives the web process the
// engine's memory pressure settings with those values. A product build has no such code.

#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace tv::viewer::linux_shell {

// The reply prefix to use: chosen, unless a test build was asked for the guarded call.
std::string_view BenchReplyPrefix(std::string_view chosen);
// A web context with the memory settings a test build was asked for (owned by the caller), or null:
// the engine's default context and settings.
WebKitWebContext* BenchWebContext();

}  // namespace tv::viewer::linux_shell
