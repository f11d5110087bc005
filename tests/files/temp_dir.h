/*
 * Gives a test a private directory plus helpers to create, check, read and list files in it.
 * TempDir owns the directory for its own lifetime, so it has to outlive every use of the paths
 * built from it with operator/.
 */
#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fs.h"

namespace tv::files::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tv-files-XXXXXX";
    // mkdtemp overwrites the six X in place, hence the writable string. On failure path_ stays
    // empty, and the destructor then removes nothing.
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    if (!path_.empty()) (void)fs::RemoveAll(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symlink still counts as existing.
  return ::lstat(path.c_str(), &st) == 0;
}

inline void Touch(const std::string& path, std::string_view content = {}) {
  int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
  if (fd >= 0) {
    (void)fs::WriteAll(fd, content, path);
    ::close(fd);
  }
}

inline std::string ReadFile(const std::string& path) {
  auto fd = fs::Open(path, O_RDONLY);
  // An error comes back as its text in angle brackets, so a comparison with expected content fails
  // and shows the cause.
  if (!fd) return "<" + fd.error().text() + ">";
  auto data = fs::ReadAt(fd->get(), 0, 1 << 20, path);
  return data ? *data : "<" + data.error().text() + ">";
}

// Names in a folder, "." and ".." left out.
inline std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  // readdir promises no order; sorting lets tests compare against a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tv::files::testing
