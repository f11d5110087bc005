/*
 * Puts shell scripts under the names of real programs at the front of PATH and reads back what
 * they were called with. The constructor writes one script per name; each run of a script appends
 * a record to its own .calls file, and calls() parses that file afresh whenever it is asked.
 * waitForCalls() polls calls(), because the scripts run as separate processes.
 */
#include "fake_programs.h"

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/files.h"

namespace tv::viewer::mac::testing {

namespace {

std::string pathNow() {
  const char* path = std::getenv("PATH");
  return path != nullptr ? path : "";
}

}  // namespace

// The old PATH stays behind the folder, since the scripts themselves need cat and rm from it.
FakePrograms::FakePrograms(const std::vector<std::string>& names) : path_("PATH", folder_.path() + ":" + pathNow()) {
  for (const std::string& name : names) {
    const std::string script = folder_ / name;
    // Each call appends its argument count and then its arguments, each ended by a NUL byte; one
    // append per call, so that a reader never sees half a record.
    const std::string part = script + ".tmp.$$";
    // $$ is the shell's process id, so concurrent calls fill separate part files.
    test::WriteFile(
        script, "#!/bin/sh\n{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"" + part +
                    "\"\ncat \"" + part + "\" >> \"" + script + ".calls\"\nrm -f \"" + part + "\"\n");
    if (::chmod(script.c_str(), 0700) != 0) throw std::runtime_error("chmod " + script);
  }
}

std::vector<std::vector<std::string>> FakePrograms::calls(const std::string& name) const {
  std::vector<std::vector<std::string>> result;
  std::istringstream in(test::ReadFileIfExists(folder_ / (name + ".calls")).value_or(""));
  for (std::string count; std::getline(in, count, '\0');) {
    // The count comes first so that empty arguments and calls without any survive: the arguments
    // -e and "x y" are stored as 2, -e, x y, each with its NUL.
    std::vector<std::string> args(std::stoul(count));
    for (std::string& arg : args) std::getline(in, arg, '\0');
    result.push_back(std::move(args));
  }
  return result;
}

bool FakePrograms::waitForCalls(const std::string& name, size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (calls(name).size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace tv::viewer::mac::testing
