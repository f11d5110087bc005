#include "support/temp_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "base/fs.h"
#include "base/path.h"
#include "support/dir_names.h"

namespace tv::test {

namespace {

// Gives the owner of the open folder fd read, write and search permission, which emptying it needs.
Status openUp(int fd, const std::string& path) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return Fail(Error::System("stat", path, errno));
  if ((st.st_mode & S_IRWXU) == S_IRWXU) return Ok();
  if (::fchmod(fd, (st.st_mode & 07777) | S_IRWXU) != 0) return Fail(Error::System("chmod", path, errno));
  return Ok();
}

// Opens name in the folder dirFd (or a path, with AT_FDCWD) as a folder, never through a link. Only
// called for an entry that was just seen as a folder: should it be denied to its owner, it is opened
// up by name first.
Result<fs::UniqueFd> openFolderAt(int dirFd, const std::string& name, const std::string& path) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dirFd, name.c_str(), kFlags);
  if (fd < 0 && errno == EACCES) {
    if (::fchmodat(dirFd, name.c_str(), S_IRWXU, 0) != 0) return Fail(Error::System("chmod", path, errno));
    fd = ::openat(dirFd, name.c_str(), kFlags);
  }
  if (fd < 0) return Fail(Error::System("open", path, errno));
  fs::UniqueFd folder(fd);
  if (auto opened = openUp(fd, path); !opened) return Fail(std::move(opened.error()));
  return folder;
}

Result<std::vector<std::string>> namesIn(int fd, const std::string& path) {
  const int listing = ::dup(fd);
  if (listing < 0) return Fail(Error::System("dup", path, errno));
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    const int err = errno;
    ::close(listing);
    return Fail(Error::System("opendir", path, err));
  }
  ::rewinddir(dir);
  return NamesOf(dir, path);
}

Status empty(int fd, const std::string& path) {
  auto names = namesIn(fd, path);
  if (!names) return Fail(std::move(names.error()));
  for (const std::string& name : *names) {
    const std::string child = path + "/" + name;
    struct stat st;
    if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) continue;
      return Fail(Error::System("lstat", child, errno));
    }
    if (S_ISDIR(st.st_mode)) {
      auto folder = openFolderAt(fd, name, child);
      if (!folder) return Fail(std::move(folder.error()));
      if (auto emptied = empty(folder->get(), child); !emptied) return emptied;
      if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        return Fail(Error::System("rmdir", child, errno));
      }
    } else if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT) {
      return Fail(Error::System("unlink", child, errno));
    }
  }
  return Ok();
}

}  // namespace

Status RemoveTree(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return Ok();
    return Fail(Error::System("lstat", path, errno));
  }
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return Fail(Error::System("unlink", path, errno));
    return Ok();
  }
  auto folder = openFolderAt(AT_FDCWD, path, path);
  if (!folder) return Fail(std::move(folder.error()));
  if (auto emptied = empty(folder->get(), path); !emptied) return emptied;
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return Fail(Error::System("rmdir", path, errno));
  return Ok();
}

TempDir::TempDir(std::string_view prefix) {
  const char* base = std::getenv("TMPDIR");
  const std::string pattern =
      path::Join({base != nullptr && *base != '\0' ? base : "/tmp", std::string(prefix) + "-XXXXXX"});
  // mkdtemp fills in the template even when it fails; the error names the template.
  std::string made = pattern;
  if (::mkdtemp(made.data()) == nullptr) throw std::runtime_error(Error::System("mkdtemp", pattern, errno).text());
  path_ = std::move(made);
}

TempDir::~TempDir() {
  if (keep_) return;
  if (auto removed = RemoveTree(path_); !removed) {
    std::fprintf(stderr, "temporary folder %s not removed: %s\n", path_.c_str(), removed.error().text().c_str());
    std::abort();
  }
}

std::string TempDir::operator/(std::string_view name) const { return path::Join({path_, name}); }

}  // namespace tv::test
