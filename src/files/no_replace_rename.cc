#include "files/no_replace_rename.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#if defined(__linux__)
#include <sys/syscall.h>
#endif

namespace tv::files {

namespace {

// The answers of a volume that cannot make hard links at all, as opposed to a refused link.
bool NoHardLinks(int err) { return err == EPERM || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS; }

// Gives 0 when nothing bears the name, EEXIST when something does, or the lookup's error.
int Occupied(int dirFd, const std::string& name) {
  struct stat st;
  if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return errno == ENOENT ? 0 : errno;
}

// Hard links are never made over an existing entry, so link + unlink cannot replace one either.
// Without hard links, the plain rename after a look at the target.
std::expected<void, int> LinkThenUnlink(int dirFd, const std::string& from, const std::string& to) {
  if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) {
    const int err = errno;
    if (!NoHardLinks(err)) return std::unexpected(err);
    if (const int taken = Occupied(dirFd, to); taken != 0) return std::unexpected(taken);
    if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0) return std::unexpected(errno);
    return {};
  }
  if (::unlinkat(dirFd, from.c_str(), 0) != 0) {
    const int err = errno;
    ::unlinkat(dirFd, to.c_str(), 0);
    return std::unexpected(err);
  }
  return {};
}

}  // namespace

std::expected<void, int> RenameNoReplaceAt(int dirFd, const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  if (::renameatx_np(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_EXCL) == 0) return {};
  if (errno != ENOTSUP) return std::unexpected(errno);
  return LinkThenUnlink(dirFd, from, to);
#elif defined(__linux__) && defined(SYS_renameat2)
#ifdef RENAME_NOREPLACE
  constexpr unsigned kNoReplace = RENAME_NOREPLACE;
#else
  constexpr unsigned kNoReplace = 1;  // the kernel's value; older C libraries lack the name
#endif
  if (::syscall(SYS_renameat2, dirFd, from.c_str(), dirFd, to.c_str(), kNoReplace) == 0) return {};
  // Older kernels and some file systems (exFAT, for one) do not know the flag.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return std::unexpected(errno);
  return LinkThenUnlink(dirFd, from, to);
#else
  return LinkThenUnlink(dirFd, from, to);
#endif
}

std::expected<void, int> RenameNoReplace(const std::string& from, const std::string& to) {
  return RenameNoReplaceAt(AT_FDCWD, from, to);
}

}  // namespace tv::files
