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
// Without hard links, the plain rename after a look at the target. Gives 0 or the error number.
int LinkThenUnlink(int dirFd, const std::string& from, const std::string& to) {
  if (::linkat(dirFd, from.c_str(), dirFd, to.c_str(), 0) != 0) {
    const int err = errno;
    if (!NoHardLinks(err)) return err;
    if (const int taken = Occupied(dirFd, to); taken != 0) return taken;
    if (::renameat(dirFd, from.c_str(), dirFd, to.c_str()) != 0) return errno;
    return 0;
  }
  if (::unlinkat(dirFd, from.c_str(), 0) != 0) {
    const int err = errno;
    ::unlinkat(dirFd, to.c_str(), 0);
    return err;
  }
  return 0;
}

// The move itself, for all three forms; gives 0 or the error number of the failure.
int MoveNoReplace(int dirFd, const std::string& from, const std::string& to) {
#if defined(__APPLE__)
  if (::renameatx_np(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_EXCL) == 0) return 0;
  if (errno != ENOTSUP) return errno;
  return LinkThenUnlink(dirFd, from, to);
#elif defined(__linux__) && defined(SYS_renameat2)
#ifdef RENAME_NOREPLACE
  constexpr unsigned kNoReplace = RENAME_NOREPLACE;
#else
  constexpr unsigned kNoReplace = 1;  // the kernel's value; older C libraries lack the name
#endif
  if (::syscall(SYS_renameat2, dirFd, from.c_str(), dirFd, to.c_str(), kNoReplace) == 0) return 0;
  // Older kernels and some file systems (exFAT, for one) do not know the flag.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  return LinkThenUnlink(dirFd, from, to);
#else
  return LinkThenUnlink(dirFd, from, to);
#endif
}

}  // namespace

Status RenameNoReplace(const std::string& from, const std::string& to) {
  if (const int err = MoveNoReplace(AT_FDCWD, from, to); err != 0) {
    return Fail(Error::System("rename", from + " " + to, err));
  }
  return Ok();
}

Status RenameNoReplaceAt(const fs::Folder& dir, const std::string& from, const std::string& to) {
  if (const int err = MoveNoReplace(dir.fd(), from, to); err != 0) {
    return Fail(Error::System("rename", dir.Child(from) + " " + dir.Child(to), err));
  }
  return Ok();
}

}  // namespace tv::files
