#include "fake_programs.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace tv::viewer::mac::testing {

FakePrograms::FakePrograms(const std::vector<std::string>& names) {
  char pattern[] = "/tmp/tv-fake-programs-XXXXXX";
  folder_ = ::mkdtemp(pattern);
  for (const std::string& name : names) {
    const std::string script = folder_ + "/" + name;
    std::ofstream out(script);
    // Each call appends its argument count and then its arguments, each ended by a NUL byte; one
    // append per call, so that a reader never sees half a record.
    out << "#!/bin/sh\n{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"" << script
        << ".tmp.$$\"\ncat \"" << script << ".tmp.$$\" >> \"" << script << ".calls\"\nrm -f \"" << script
        << ".tmp.$$\"\n";
    out.close();
    ::chmod(script.c_str(), 0700);
  }
  const char* path = ::getenv("PATH");
  savedPath_ = path != nullptr ? path : "";
  ::setenv("PATH", (folder_ + ":" + savedPath_).c_str(), 1);
}

FakePrograms::~FakePrograms() {
  ::setenv("PATH", savedPath_.c_str(), 1);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::vector<std::vector<std::string>> FakePrograms::calls(const std::string& name) const {
  std::vector<std::vector<std::string>> result;
  std::ifstream in(folder_ + "/" + name + ".calls", std::ios::binary);
  for (std::string count; std::getline(in, count, '\0');) {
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
