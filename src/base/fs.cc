/*
 * Wraps the POSIX file calls so that failures come back as Error values naming the operation and
 * path. Reads and writes loop until the whole range is done, and removal walks a tree through open
 * folder descriptors instead of paths. Folder ties a descriptor to the device and inode numbers
 * seen when it was opened, which lets callers check later that a name still means the same folder.
 * The path-based and folder-based functions share the listing and emptying helpers in the unnamed
 * namespaces.
 */
#include "base/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/eintr.h"
#include "base/path.h"

namespace tv::fs {

// The descriptor held so far is closed before the new one is taken over. Without the self check,
// assigning an object to itself would close the very descriptor it then keeps.
UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

int UniqueFd::release() {
  int fd = fd_;
  fd_ = -1;
  return fd;
}

Status UniqueFd::Close(std::string_view path) {
  // Released before the close, so the destructor cannot close the same number a second time. A
  // further Close finds -1 and reports success.
  int fd = release();
  if (fd < 0) return Ok();
  // POSIX leaves the descriptor's state after EINTR unspecified; on the systems we build for it
  // is closed, so a retry could close someone else's descriptor.
  if (::close(fd) != 0 && errno != EINTR) return Fail(Error::System("close", path, errno));
  return Ok();
}

Result<UniqueFd> Open(const std::string& path, int flags, mode_t mode) {
  const int fd = RetryOnEintr([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
  if (fd < 0) return Fail(Error::System("open", path, errno));
  return UniqueFd(fd);
}

namespace {

// Retries short writes and EINTR; offset < 0 writes at the file position.
Status writeFully(int fd, std::string_view data, int64_t offset, std::string_view path) {
  // Empty data succeeds without any system call.
  while (!data.empty()) {
    const ssize_t n = RetryOnEintr([&] {
      return offset < 0 ? ::write(fd, data.data(), data.size())
                        : ::pwrite(fd, data.data(), data.size(), static_cast<off_t>(offset));
    });
    if (n < 0) return Fail(Error::System("write", path, errno));
    // A result of 0 sets no errno and makes no progress, so the loop would spin forever. It is
    // reported as EIO instead.
    if (n == 0) return Fail(Error::System("write", path, EIO));
    // After a short write the rest goes out in the next round: if 4 of 10 bytes are taken at
    // offset 100, the remaining 6 are written at 104.
    data.remove_prefix(static_cast<size_t>(n));
    if (offset >= 0) offset += n;
  }
  return Ok();
}

}  // namespace

Status WriteAll(int fd, std::string_view data, std::string_view path) { return writeFully(fd, data, -1, path); }

Status WriteAllAt(int fd, std::string_view data, int64_t offset, std::string_view path) {
  // writeFully takes a negative offset to mean the file position, so one from a caller has to be
  // refused here.
  if (offset < 0) return Fail(Error::System("write", path, EINVAL));
  return writeFully(fd, data, offset, path);
}

Result<size_t> ReadAtInto(int fd, int64_t offset, char* buffer, size_t length, std::string_view path) {
  size_t got = 0;
  while (got < length) {
    const ssize_t n = RetryOnEintr(
        [&] { return ::pread(fd, buffer + got, length - got, static_cast<off_t>(offset) + static_cast<off_t>(got)); });
    if (n < 0) return Fail(Error::System("read", path, errno));
    // End of file is no failure: the caller sees a count below length.
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return got;
}

Result<std::string> ReadAt(int fd, int64_t offset, size_t length, std::string_view path) {
  // The full length is allocated up front, however little the file holds, and cut to the bytes
  // read afterwards.
  std::string out(length, '\0');
  auto got = ReadAtInto(fd, offset, out.data(), length, path);
  if (!got) return Fail(std::move(got.error()));
  out.resize(*got);
  return out;
}

Status MakeDir(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) return Fail(Error::System("mkdir", path, errno));
  return Ok();
}

Status MakeDirAll(const std::string& path, mode_t mode) {
  struct stat st;
  // stat follows links, so a link to an existing folder counts as the folder being there.
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Ok();
    return Fail(Error::System("mkdir", path, ENOTDIR));
  }
  // Trailing slashes are passed over before the parent is cut off: "/a/b/c/" gives "/a/b". The
  // recursion ends at an existing folder, at a relative name without a slash, or at an entry
  // directly under the root, where slash is 0.
  auto end = path.find_last_not_of('/');
  if (end != std::string::npos) {
    auto slash = path.rfind('/', end);
    if (slash != std::string::npos && slash > 0) {
      auto parent = path.substr(0, slash);
      if (auto made = MakeDirAll(parent, mode); !made) return made;
    }
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    // Saved because the lstat below may overwrite errno.
    int err = errno;
    // Someone may have made it meanwhile.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Ok();
    return Fail(Error::System("mkdir", path, err));
  }
  return Ok();
}

// Tries both removals instead of asking first what the entry is. The type is looked up only after
// both have failed, to choose which error to report.
Status Remove(const std::string& path) {
  if (::unlink(path.c_str()) == 0) return Ok();
  int unlinkErr = errno;
  if (::rmdir(path.c_str()) == 0) return Ok();
  int rmdirErr = errno;
  // Report the error that matches what the entry is.
  struct stat st;
  // If lstat fails too, as for a missing entry, isDir is false and the error from unlink is given.
  bool isDir = ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return Fail(Error::System("remove", path, isDir ? rmdirErr : unlinkErr));
}

namespace {

// Names of the entries of the folder open as dirFd, "." and ".." left out, in listing order.
Result<std::vector<std::string>> listNames(int dirFd, const std::string& path) {
  // closedir closes the descriptor its stream was made from, so the stream gets a duplicate and
  // dirFd stays open for the caller.
  const int dupFd = ::dup(dirFd);
  if (dupFd < 0) return Fail(Error::System("open", path, errno));
  DIR* dir = ::fdopendir(dupFd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(dupFd);
    return Fail(Error::System("open", path, err));
  }
  // The duplicate shares its listing position with dirFd, which may have been listed before.
  ::rewinddir(dir);
  std::vector<std::string> names;
  int err = 0;
  for (;;) {
    // readdir returns null both at the end and on failure. Only errno tells them apart, so it must
    // be 0 before each call.
    errno = 0;
    const dirent* entry = ::readdir(dir);
    if (entry == nullptr) {
      // Kept aside before closedir, which may change errno.
      err = errno;
      break;
    }
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  if (err != 0) return Fail(Error::System("readdirent", path, err));
  return names;
}

// Declared ahead because removeEntryAt and RemoveContents call each other, one level of folders
// per round. Each level keeps a descriptor open until its folder is done.
Status RemoveContents(int dirFd, const std::string& path);

// Removes the entry name of the folder open as dirFd, a folder with everything in it; child is its
// path, for error texts. Links are unlinked, never followed; one already gone is no error.
Status removeEntryAt(int dirFd, const std::string& name, const std::string& child) {
  // Unlinking comes first, so files and links are gone after one call and only folders go on to be
  // opened.
  if (::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT) return Ok();
  // For a folder, Linux answers EISDIR and POSIX names EPERM. An entry that gave EPERM without
  // being a folder fails at the openat below, through O_DIRECTORY.
  if (errno != EISDIR && errno != EPERM) return Fail(Error::System("unlinkat", child, errno));
  const int childFd =
      RetryOnEintr([&] { return ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (childFd < 0) return Fail(Error::System("openat", child, errno));
  UniqueFd owner(childFd);
  if (auto emptied = RemoveContents(childFd, child); !emptied) return emptied;
  if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    return Fail(Error::System("unlinkat", child, errno));
  }
  return Ok();
}

// Empties the folder open as dirFd, then the caller removes it.
Status RemoveContents(int dirFd, const std::string& path) {
  // All names are collected before the first removal, so deleting entries cannot disturb a listing
  // in progress.
  auto names = listNames(dirFd, path);
  if (!names) return Fail(std::move(names.error()));
  for (const auto& name : *names) {
    if (auto removed = removeEntryAt(dirFd, name, path + "/" + name); !removed) return removed;
  }
  return Ok();
}

}  // namespace

Status RemoveAll(const std::string& path) {
  if (path.empty()) return Ok();
  struct stat st;
  // lstat looks at the entry itself, so a link to a folder takes the unlink branch below and its
  // target stays untouched.
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Ok();
    return Fail(Error::System("lstat", path, errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(Error::System("unlink", path, errno));
    return Ok();
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Fail(Error::System("open", path, errno));
  UniqueFd owner(fd);
  // The folder has to be empty before rmdir accepts it. The first entry that cannot be removed
  // ends the work, and what was deleted up to then stays deleted.
  if (auto emptied = RemoveContents(fd, path); !emptied) return emptied;
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return Fail(Error::System("rmdir", path, errno));
  return Ok();
}

Status SyncData(int fd, std::string_view path) {
#ifdef __APPLE__
  // fsync there only hands the data to the drive, whose cache a power loss empties as well.
  if (::fcntl(fd, F_FULLFSYNC) == 0) return Ok();
  // Some volumes (network ones, for instance) know only fsync.
#endif
  // Reached on Apple systems only when F_FULLFSYNC failed, and on the others every time.
  if (RetryOnEintr([&] { return ::fsync(fd); }) != 0) return Fail(Error::System("fsync", path, errno));
  return Ok();
}

// Takes ownership of fd at once, so it is closed even when fstat fails. The device and inode
// numbers come from the descriptor and not from the path, and therefore describe the folder
// actually opened.
Result<Folder> Folder::adopt(int fd, std::string path) {
  UniqueFd owner(fd);
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(Error::System("stat", path, errno));
  Folder folder;
  folder.fd_ = std::make_shared<UniqueFd>(std::move(owner));
  folder.path_ = std::move(path);
  folder.dev_ = st.st_dev;
  folder.ino_ = st.st_ino;
  return folder;
}

Result<Folder> Folder::Open(const std::string& path) {
  const int fd = RetryOnEintr([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return Fail(Error::System("open", path, errno));
  return adopt(fd, path);
}

Result<Folder> Folder::OpenAt(const Folder& parent, std::string_view name) {
  const std::string child = parent.Child(name);
  // openat needs a NUL-terminated name, which a string_view does not promise.
  const std::string entry(name);
  const int fd = RetryOnEintr(
      [&] { return ::openat(parent.fd(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
  if (fd < 0) return Fail(Error::System("open", child, errno));
  return adopt(fd, child);
}

// Creating and opening are two steps. If a link or a file takes the name in between, OpenAt fails.
// A folder that was made but could not be opened is left in place.
Result<Folder> Folder::MakeAt(const Folder& parent, std::string_view name, mode_t mode) {
  const std::string entry(name);
  if (::mkdirat(parent.fd(), entry.c_str(), mode) != 0) return Fail(Error::System("mkdir", parent.Child(name), errno));
  return OpenAt(parent, name);
}

Result<UniqueFd> CreateNewAt(const Folder& folder, std::string_view name, int flags, mode_t mode) {
  const std::string entry(name);
  // A name cut short at a NUL would create a different file than the one asked for.
  if (entry.find('\0') != std::string::npos) return Fail(Error::System("open", folder.Child(name), EINVAL));
  const int fd = RetryOnEintr(
      [&] { return ::openat(folder.fd(), entry.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode); });
  if (fd < 0) return Fail(Error::System("open", folder.Child(name), errno));
  return UniqueFd(fd);
}

std::string Folder::Child(std::string_view name) const { return path::Join({path_, name}); }

// Device and inode together identify a folder, and while the descriptor is open the inode number
// cannot pass to another one. A default-constructed Folder matches nothing.
bool Folder::Is(const struct stat& st) const {
  return valid() && S_ISDIR(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_;
}

bool Folder::IsAt(const Folder& parent, std::string_view name) const {
  if (!valid() || !parent.valid()) return false;
  const std::string entry(name);
  struct stat st;
  // Any failure to look the name up, not just a missing entry, counts as no longer in place.
  if (::fstatat(parent.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return Is(st);
}

bool Folder::IsAtPath(const std::string& path) const {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && Is(st);
}

Result<std::vector<std::string>> ListAt(const Folder& folder) { return listNames(folder.fd(), folder.path()); }

// Hands over to the two-argument helper above. The folder itself stays, still open and now empty.
Status RemoveContents(const Folder& folder) { return RemoveContents(folder.fd(), folder.path()); }

Status RemoveAllAt(const Folder& parent, std::string_view name) {
  return removeEntryAt(parent.fd(), std::string(name), parent.Child(name));
}

// Works like Remove, but relative to the parent's descriptor, so the parent's path is not resolved
// again.
Status RemoveAt(const Folder& parent, std::string_view name) {
  const std::string entry(name);
  if (::unlinkat(parent.fd(), entry.c_str(), 0) == 0) return Ok();
  const int unlinkErr = errno;
  if (::unlinkat(parent.fd(), entry.c_str(), AT_REMOVEDIR) == 0) return Ok();
  const int rmdirErr = errno;
  struct stat st;
  const bool isDir = ::fstatat(parent.fd(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
  return Fail(Error::System("remove", parent.Child(name), isDir ? rmdirErr : unlinkErr));
}

}  // namespace tv::fs
