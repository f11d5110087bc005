#include "viewer/linux/bench_variant.h"

#include <cstdlib>

#include "viewer/reply_script.h"

namespace tv::viewer::linux_shell {

namespace {

[[maybe_unused]] bool asked(const char* name, std::string_view value) {
  const char* set = std::getenv(name);
  return set != nullptr && value == set;
}

}  // namespace

std::string_view BenchReplyPrefix(std::string_view chosen) {
#ifdef TV_TEST_TLS
  if (asked("TV_BENCH_REPLY", "guarded")) return kReplyPrefix;
#endif
  return chosen;
}

bool BenchOwnWebMemory() {
#ifdef TV_TEST_TLS
  return !asked("TV_BENCH_WEB_MEMORY", "engine");
#else
  return true;
#endif
}

}  // namespace tv::viewer::linux_shell
