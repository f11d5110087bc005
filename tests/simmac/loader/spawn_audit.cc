// The simulated system notes every program the viewer starts, at the moment it starts it, so the
// trace holds each launch in order with everything else. The launch itself is the system's own.

#include <dlfcn.h>
#include <spawn.h>

#include <string>
#include <vector>

#include "runtime/trace.h"

namespace {

void traceSpawn(const char* function, const char* file, char* const argv[], int result) {
  std::vector<std::string> arguments;
  for (size_t i = 1; argv != nullptr && argv[0] != nullptr && argv[i] != nullptr; ++i) arguments.emplace_back(argv[i]);
  simmac::Trace("process.spawn", simmac::JsonObject()
                                     .String("function", function)
                                     .String("program", file)
                                     .Raw("argv", simmac::JsonStrings(arguments))
                                     .Int("result", result)
                                     .str());
}

using SpawnFunction = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                              char* const[], char* const[]);

SpawnFunction next(const char* name) { return reinterpret_cast<SpawnFunction>(::dlsym(RTLD_NEXT, name)); }

}  // namespace

extern "C" {

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  static SpawnFunction real = next("posix_spawnp");
  int result = real(pid, file, actions, attributes, argv, envp);
  traceSpawn("posix_spawnp", file, argv, result);
  return result;
}

int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  static SpawnFunction real = next("posix_spawn");
  int result = real(pid, path, actions, attributes, argv, envp);
  traceSpawn("posix_spawn", path, argv, result);
  return result;
}

}  // extern "C"
