#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "base/path.h"
#include "files/safe_name.h"

namespace tv::files {

namespace {

// Free only when nothing at all is there. A link counts as it stands (dangling ones too), and a
// lookup that fails for any other reason is not proof of absence.
bool IsFree(const std::string& candidate) {
  struct stat st;
  return ::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT;
}

bool IsFreeAt(int dirFd, const std::string& name) {
  struct stat st;
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

// The folder joined with a numbered name, the folder cleaned once for all candidates: a name that
// holds no separator (and, numbered, is never "." or "..") adds nothing for cleaning to do.
class NumberedCandidates {
 public:
  NumberedCandidates(std::string_view dir, std::string_view name)
      : dir_(dir), plain_(name.find('/') == std::string_view::npos) {
    ext_ = path::Ext(name);
    stem_ = name.substr(0, name.size() - ext_.size());
    if (plain_ && !dir.empty()) {
      prefix_ = path::Clean(dir);
      if (prefix_ == ".") {
        prefix_.clear();
      } else if (prefix_ != "/") {
        prefix_.push_back('/');
      }
    }
  }

  std::string operator()(int counter) const {
    std::string numbered(stem_);
    numbered.append(" (").append(std::to_string(counter)).append(")").append(ext_);
    if (!plain_) return path::Join({dir_, numbered});
    return prefix_ + numbered;
  }

 private:
  std::string_view dir_;
  bool plain_;
  std::string ext_;
  std::string_view stem_;
  std::string prefix_;
};

}  // namespace

std::optional<std::string> UniquePath(std::string_view dir, std::string_view name) {
  std::string candidate = path::Join({dir, name});
  const NumberedCandidates numbered(dir, name);
  for (int attempt = 1;; ++attempt) {
    if (IsFree(candidate)) return candidate;
    if (attempt == kUniquePathAttempts) return std::nullopt;
    candidate = numbered(attempt + 1);
  }
}

std::optional<std::string> UniqueNameAt(int dirFd, std::string_view name) {
  const std::string ext = path::Ext(name);
  const std::string_view stem = name.substr(0, name.size() - ext.size());
  std::string candidate(name);
  for (int attempt = 1;; ++attempt) {
    if (IsFreeAt(dirFd, candidate)) return candidate;
    if (attempt == kUniquePathAttempts) return std::nullopt;
    candidate.assign(stem).append(" (").append(std::to_string(attempt + 1)).append(")").append(ext);
  }
}

}  // namespace tv::files
