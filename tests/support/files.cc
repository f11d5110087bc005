/*
 * Errors from the base layer and from errno both end in one throwing helper, so callers get plain
 * values and need no error checks. Both readers share a block loop, and both listings share a
 * sorted folder read that the tree walk repeats for each subfolder. A missing path is an ordinary
 * result everywhere except in ReadFile and WriteFile.
 */
#include "support/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <stdexcept>

#include "base/error.h"
#include "base/fs.h"
#include "support/dir_names.h"

namespace tv::test {

namespace {

[[noreturn]] void fail(const Error& error) { throw std::runtime_error(error.text()); }

std::string readAll(int fd, const std::string& path) {
  std::string content;
  for (;;) {
    // The offset is the amount read so far, so a short block leaves no gap; only an empty block
    // ends the loop.
    auto block = fs::ReadAt(fd, static_cast<int64_t>(content.size()), 1 << 20, path);
    if (!block) fail(block.error());
    if (block->empty()) return content;
    content += *block;
  }
}

// The names in folder, or nothing when there is no folder there.
std::optional<std::vector<std::string>> namesIn(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    if (errno == ENOENT) return std::nullopt;
    fail(Error::System("opendir", folder, errno));
  }
  auto names = NamesOf(dir, folder);
  if (!names) fail(names.error());
  std::sort(names->begin(), names->end());
  return std::move(*names);
}

void addTree(const std::string& folder, const std::string& prefix, std::vector<std::string>& entries) {
  auto names = namesIn(folder);
  if (!names) return;
  for (const std::string& name : *names) {
    const std::string path = folder + "/" + name;
    // Mode uses lstat, so a link to a folder takes the else branch and is listed without a slash,
    // which also keeps link cycles out of the recursion.
    if (S_ISDIR(Mode(path))) {
      entries.push_back(prefix + name + "/");
      addTree(path, prefix + name + "/", entries);
    } else {
      entries.push_back(prefix + name);
    }
  }
}

}  // namespace

std::string ReadFile(const std::string& path) {
  auto file = fs::Open(path, O_RDONLY);
  if (!file) fail(file.error());
  return readAll(file->get(), path);
}

std::optional<std::string> ReadFileIfExists(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // Only ENOENT means no file; a path below a regular file gives ENOTDIR and throws.
    if (errno == ENOENT) return std::nullopt;
    fail(Error::System("open", path, errno));
  }
  fs::UniqueFd file(fd);
  return readAll(file.get(), path);
}

void WriteFile(const std::string& path, std::string_view content) {
  auto file = fs::Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (!file) fail(file.error());
  if (auto written = fs::WriteAll(file->get(), content, path); !written) fail(written.error());
  // Some write errors surface only at close, so its result is checked too.
  if (auto closed = file->Close(path); !closed) fail(closed.error());
}

std::vector<std::string> List(const std::string& folder) {
  return namesIn(folder).value_or(std::vector<std::string>{});
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> entries;
  addTree(folder, "", entries);
  // Sorted names alone don't give sorted paths: folder "a" comes before "a.txt", but "a.txt" sorts
  // before "a/" because '.' is less than '/'.
  std::sort(entries.begin(), entries.end());
  return entries;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

mode_t Mode(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) return 0;
  return st.st_mode;
}

}  // namespace tv::test
