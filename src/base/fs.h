#pragma once
// Small POSIX file helpers. Every descriptor is owned by a UniqueFd; links are never followed by
// the removal helpers.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tv::fs {

// Owns one file descriptor; closes it on destruction unless released or closed.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  explicit operator bool() const { return valid(); }
  int release();
  // Closes now and reports the close error; the descriptor is gone either way.
  Status Close(std::string_view path);

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added, retried on EINTR; the error names the operation and the path.
Result<UniqueFd> Open(const std::string& path, int flags, mode_t mode = 0);

// Writes all of data, retrying short writes and EINTR.
Status WriteAll(int fd, std::string_view data, std::string_view path);
// The same at a position, without using or moving the file position.
Status WriteAllAt(int fd, std::string_view data, int64_t offset, std::string_view path);

// Reads up to length bytes at offset without moving the file position; stops early only at the
// end of the file.
Result<std::string> ReadAt(int fd, int64_t offset, size_t length, std::string_view path);
// The same into a buffer of at least length bytes the caller keeps; gives the bytes read.
Result<size_t> ReadAtInto(int fd, int64_t offset, char* buffer, size_t length, std::string_view path);

// mkdir -p with the given mode for every folder it creates; an existing folder is fine.
Status MakeDirAll(const std::string& path, mode_t mode);

// mkdir of one folder.
Status MakeDir(const std::string& path, mode_t mode);

// Removes a path and everything below it without following any link: a link is removed, never
// its target. A missing path is no error.
Status RemoveAll(const std::string& path);

// rmdir/unlink of one entry (the "plain removal": a folder only when empty).
Status Remove(const std::string& path);

}  // namespace tv::fs
