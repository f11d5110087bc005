#pragma once
// The recording stand-in program, and polling, for the tests of process launching and dialogs.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace tv::platform::testing_support {

// Splits the stand-in's record (every argument followed by a NUL byte).
inline std::vector<std::string> splitRecord(const std::string& record) {
  std::vector<std::string> args;
  size_t start = 0;
  for (size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1) {
    args.push_back(record.substr(start, end - start));
  }
  EXPECT_EQ(start, record.size()) << "record does not end with a NUL byte";
  return args;
}

// Installs the recording stand-in as an executable named name in dir.
inline void installStandIn(const test::TempDir& dir, const std::string& name) {
  const auto source = std::filesystem::path(__FILE__).parent_path() / "recording_stand_in.sh";
  const std::filesystem::path target = dir / name;
  std::filesystem::copy_file(source, target);
  std::filesystem::permissions(target, std::filesystem::perms::owner_all);
}

// Polls until done() holds, for at most ten seconds.
template <class Done>
bool eventually(Done done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tv::platform::testing_support
