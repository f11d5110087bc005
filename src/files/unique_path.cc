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

}  // namespace tv::files
