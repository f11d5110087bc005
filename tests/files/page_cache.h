#pragma once
// Whether a file's data has reached the disk, as the kernel's page cache tells it (cachestat,
// Linux 6.5 and later): written pages stay dirty until written back, which a sync forces at once.

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

namespace tv::files::testing {

// Dirty or in-writeback pages of the open file, or nothing where the kernel cannot tell.
inline std::optional<uint64_t> UnsyncedPages(int fd) {
#if defined(__linux__)
  struct {
    uint64_t off, len;
  } range{0, 0};
  struct {
    uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
  } stat{};
  constexpr long kCachestat = 451;
  if (::syscall(kCachestat, fd, &range, &stat, 0) != 0) return std::nullopt;
  return stat.dirty + stat.writeback;
#else
  (void)fd;
  return std::nullopt;
#endif
}

inline std::optional<uint64_t> UnsyncedPages(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  auto pages = UnsyncedPages(fd);
  ::close(fd);
  return pages;
}

// Empty when a file written in dir shows dirty pages that fsync then cleans; otherwise why a
// test of syncing cannot see anything there (an old kernel, or tmpfs, whose pages never clean).
inline std::string WhySyncIsInvisible(const std::string& dir) {
  const std::string probe = dir + "/.sync-probe";
  const int fd = ::open(probe.c_str(), O_CREAT | O_RDWR | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "cannot write a probe file";
  const std::string block(1 << 16, 'p');
  std::string why;
  if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) why = "cannot write a probe file";
  auto before = UnsyncedPages(fd);
  if (why.empty() && !before) why = "the kernel has no cachestat";
  if (why.empty() && *before == 0) why = "this file system writes back at once";
  if (why.empty() && (::fsync(fd) != 0 || UnsyncedPages(fd).value_or(1) != 0)) why = "fsync leaves pages dirty here";
  ::close(fd);
  ::unlink(probe.c_str());
  return why;
}

}  // namespace tv::files::testing
