#pragma once
// Stand-ins for the system commands the shell starts (open, osascript): each records its
// arguments in a file of a temporary folder that is put first on PATH for the lifetime of the
// object.

#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace tv::viewer::mac::testing {

class FakePrograms {
 public:
  explicit FakePrograms(const std::vector<std::string>& names);
  FakePrograms(const FakePrograms&) = delete;
  FakePrograms& operator=(const FakePrograms&) = delete;

  // The argument lists of the calls of one program so far, in order.
  std::vector<std::vector<std::string>> calls(const std::string& name) const;
  // Waits (up to ten seconds) until the program has been called that many times.
  bool waitForCalls(const std::string& name, size_t count) const;

 private:
  // In this order, so that PATH is back before the folder goes.
  test::TempDir folder_{"tv-fake-programs"};
  test::ScopedEnv path_;
};

}  // namespace tv::viewer::mac::testing
