#pragma once
// Test and demo builds only: lets the engine benchmark run the viewer the way it was before a
// change, next to the viewer as it is, in one run (TV_BENCH_REPLY=guarded: the guarded reply call;
// TV_BENCH_WEB_MEMORY=engine: the engine's own memory settings for the web process). A product build
// has no such code and always takes the viewer's own choice.

#include <string_view>

namespace tv::viewer::linux_shell {

// The reply prefix to use: chosen, unless a test build was asked for the guarded call.
std::string_view BenchReplyPrefix(std::string_view chosen);
// Whether the viewer's memory settings for the web process apply (a test build may be asked not to).
bool BenchOwnWebMemory();

}  // namespace tv::viewer::linux_shell
