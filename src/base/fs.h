#pragma once
// Small POSIX file helpers. Every descriptor is owned by a UniqueFd; links are never followed by
// the removal helpers.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
  [[nodiscard]] Status Close(std::string_view path);

 private:
  int fd_ = -1;
};

// open(2) with O_CLOEXEC added, retried on EINTR; the error names the operation and the path.
[[nodiscard]] Result<UniqueFd> Open(const std::string& path, int flags, mode_t mode = 0);

// Writes all of data, retrying short writes and EINTR.
[[nodiscard]] Status WriteAll(int fd, std::string_view data, std::string_view path);
// The same at a position, without using or moving the file position.
[[nodiscard]] Status WriteAllAt(int fd, std::string_view data, int64_t offset, std::string_view path);

// Reads up to length bytes at offset without moving the file position; stops early only at the
// end of the file.
[[nodiscard]] Result<std::string> ReadAt(int fd, int64_t offset, size_t length, std::string_view path);
// The same into a buffer of at least length bytes the caller keeps; gives the bytes read.
[[nodiscard]] Result<size_t> ReadAtInto(int fd, int64_t offset, char* buffer, size_t length, std::string_view path);

// mkdir -p with the given mode for every folder it creates; an existing folder is fine.
[[nodiscard]] Status MakeDirAll(const std::string& path, mode_t mode);

// mkdir of one folder.
[[nodiscard]] Status MakeDir(const std::string& path, mode_t mode);

// Removes a path and everything below it without following any link: a link is removed, never
// its target. A missing path is no error.
[[nodiscard]] Status RemoveAll(const std::string& path);

// rmdir/unlink of one entry (the "plain removal": a folder only when empty).
[[nodiscard]] Status Remove(const std::string& path);

// Makes the file's data durable before the caller goes on (a rename after it, for instance), so
// that a power loss cannot leave an empty file under its final name.
[[nodiscard]] Status SyncData(int fd, std::string_view path);

// A folder held open. Every step inside it goes through the descriptor, so a link that takes its
// place later is never followed; IsAt and IsAtPath tell whether it still stands where it was
// opened. Copies share the one descriptor.
class Folder {
 public:
  Folder() = default;

  // Opens path as a folder; a link as its last element is refused.
  [[nodiscard]] static Result<Folder> Open(const std::string& path);
  // Opens the entry name of parent as a folder, never through a link.
  [[nodiscard]] static Result<Folder> OpenAt(const Folder& parent, std::string_view name);
  // Creates the folder name in parent with mode and opens it; an existing name fails (EEXIST).
  [[nodiscard]] static Result<Folder> MakeAt(const Folder& parent, std::string_view name, mode_t mode);

  bool valid() const { return fd_ != nullptr; }
  int fd() const { return fd_ ? fd_->get() : -1; }
  // The path it was opened under, for error texts and for callers that must hand out paths.
  const std::string& path() const { return path_; }
  std::string Child(std::string_view name) const;

  // Whether name in parent is still this very folder, and parent still in place for it.
  bool IsAt(const Folder& parent, std::string_view name) const;
  // Whether path, its last element not followed, is still this very folder.
  bool IsAtPath(const std::string& path) const;
  // Whether st describes this very folder.
  bool Is(const struct stat& st) const;

 private:
  [[nodiscard]] static Result<Folder> adopt(int fd, std::string path);

  std::shared_ptr<UniqueFd> fd_;
  std::string path_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
};

// Creates name in folder as a new file and opens it with flags (the access mode, O_WRONLY or
// O_RDWR, and any others) and mode. Whatever already bears the name, a link included, is never
// opened: the error then carries EEXIST, for callers that go on to the next name.
[[nodiscard]] Result<UniqueFd> CreateNewAt(const Folder& folder, std::string_view name, int flags, mode_t mode);

// Names of the entries of folder, "." and ".." left out, in listing order.
[[nodiscard]] Result<std::vector<std::string>> ListAt(const Folder& folder);

// Empties folder without following any link: links are unlinked, never their targets.
[[nodiscard]] Status RemoveContents(const Folder& folder);
// Removes name in parent and everything below it, without following any link. A missing name is
// no error.
[[nodiscard]] Status RemoveAllAt(const Folder& parent, std::string_view name);
// The plain removal of name in parent: a file, or a folder only when empty.
[[nodiscard]] Status RemoveAt(const Folder& parent, std::string_view name);

}  // namespace tv::fs
