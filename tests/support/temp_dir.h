#pragma once
// A fresh folder for one test or benchmark, removed with everything in it at the end.
//
// It fails loudly: a folder that cannot be made throws (GoogleTest fails the test with the reason,
// a benchmark ends with it), and one that cannot be removed stops the program with the reason,
// since whatever is left behind would otherwise be found by the next run. The removal never follows
// a link, so a test that plants one towards a folder outside loses only the link. Folders a test
// left without permission for their owner are opened up for the removal.

#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::test {

class TempDir {
 public:
  // Made in $TMPDIR (or /tmp) as "<prefix>-XXXXXX".
  explicit TempDir(std::string_view prefix = "tv-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of name inside the folder; name may hold several elements ("a/b").
  std::string operator/(std::string_view name) const;

  // Leaves the folder and its contents in place, for a look after the run.
  void Keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// Removes path and everything below it without following any link; a missing path is no error.
// Folders without read, write or search permission for their owner are given it first.
[[nodiscard]] Status RemoveTree(const std::string& path);

}  // namespace tv::test
