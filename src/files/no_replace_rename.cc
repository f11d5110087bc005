#include "files/no_replace_rename.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace tv::files {

namespace {

// Hard links are never made over an existing entry, so link + unlink cannot replace one either.
std::expected<void, int> LinkThenUnlink(const std::string& from, const std::string& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(errno);
  if (::unlink(from.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    return std::unexpected(err);
  }
  return {};
}

}  // namespace

std::expected<void, int> RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  if (::renamex_np(from.c_str(), to.c_str(), RENAME_EXCL) == 0) return {};
  if (errno != ENOTSUP) return std::unexpected(errno);
  return LinkThenUnlink(from, to);
#elif defined(__linux__) && defined(SYS_renameat2)
#ifdef RENAME_NOREPLACE
  constexpr unsigned kNoReplace = RENAME_NOREPLACE;
#else
  constexpr unsigned kNoReplace = 1;  // the kernel's value; older C libraries lack the name
#endif
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0) return {};
  // Older kernels and some file systems do not know the flag.
  if (errno != EINVAL && errno != ENOSYS) return std::unexpected(errno);
  return LinkThenUnlink(from, to);
#else
  return LinkThenUnlink(from, to);
#endif
}

}  // namespace tv::files
