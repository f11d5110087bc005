// The session folder: made at start-up, stale ones of earlier sessions cleaned away, removed at
// shut-down unless files from it went to the clipboard or were dragged.

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "base/path.h"
#include "connector/host.h"

namespace tv::connector {
namespace {

constexpr std::string_view kSessionPrefix = "session-";
constexpr auto kStaleAfter = std::chrono::hours(24);
// How many random names to draw before giving up on a cache root full of collisions.
constexpr int kSessionNameAttempts = 10000;

void reportCleanupFailure(const char* label, const Error& error) {
  std::fprintf(stderr, "%s: %s\n", label, error.text().c_str());
}

struct Entry {
  std::string name;
  unsigned char type;
};

Result<std::vector<Entry>> listFolder(const std::string& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (listing == nullptr) return Fail(Error::System("open", folder, errno));
  std::vector<Entry> entries;
  int err = 0;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(listing);
    if (entry == nullptr) {
      err = errno;
      break;
    }
    std::string_view name(entry->d_name);
    if (name != "." && name != "..") entries.push_back({std::string(name), entry->d_type});
  }
  ::closedir(listing);
  if (err != 0) return Fail(Error::System("readdirent", folder, err));
  // One order on every file system.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

// A link is never a folder here, whatever it points to.
bool isFolder(const std::string& path, unsigned char type) {
  if (type != DT_UNKNOWN) return type == DT_DIR;
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::chrono::system_clock::time_point modificationTime(const struct stat& st) {
#ifdef __APPLE__
  const auto& mtime = st.st_mtimespec;
#else
  const auto& mtime = st.st_mtim;
#endif
  return std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
      std::chrono::seconds(mtime.tv_sec) + std::chrono::nanoseconds(mtime.tv_nsec)));
}

}  // namespace

Status Host::init() {
  if (auto made = fs::MakeDirAll(CacheRoot, 0700); !made) return made;
  if (auto cleaned = cleanCache(); !cleaned) return cleaned;
  auto session = makeSessionDir();
  if (!session) return Fail(std::move(session.error()));
  dir = std::move(*session);
  local.clear();
  localPaths.clear();
  remote.clear();
  sizes.clear();
  dragged.clear();
  pending.clear();
  offsets.clear();
  receiver = std::make_unique<files::Receiver>();
  receiver->Exec = [](const files::Receiver::Work& work) { return work(); };
  receiver->Dir = [this]() -> Result<std::string> { return receiveDir; };
  receiver->MaxSize = kMaxHeldBytes;
  return Ok();
}

Status Host::cleanCache() {
  auto clipboardPaths = Clipboard->ClipboardFiles();
  if (!clipboardPaths) return Fail(Error::Wrap("Lokale Zwischenablage prüfen: %w", std::move(clipboardPaths.error())));
  auto entries = listFolder(CacheRoot);
  if (!entries) return Fail(std::move(entries.error()));
  const auto now = std::chrono::system_clock::now();
  for (const auto& entry : *entries) {
    if (!entry.name.starts_with(kSessionPrefix)) continue;
    const std::string folder = path::Join({CacheRoot, entry.name});
    if (!isFolder(folder, entry.type)) continue;
    struct stat st;
    if (::lstat(folder.c_str(), &st) != 0) return Fail(Error::System("lstat", folder, errno));
    // Replaced by something else since the listing: not ours to judge.
    if (!S_ISDIR(st.st_mode)) continue;
    // A modification time in the future keeps the folder.
    if (now - modificationTime(st) < kStaleAfter) continue;
    if (inUse(folder, *clipboardPaths)) continue;
    if (auto removed = fs::RemoveAll(folder); !removed) return removed;
  }
  return Ok();
}

bool Host::inUse(const std::string& folder, const std::vector<std::string>& clipboardPaths) {
  for (const auto& clipped : clipboardPaths) {
    auto rel = path::Rel(folder, clipped);
    if (rel && *rel != ".." && !rel->starts_with("../")) return true;
  }
  return false;
}

Result<std::string> Host::makeSessionDir() {
  std::random_device source;
  std::seed_seq seed{source(), source(), source(), source()};
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<uint32_t> number;
  std::string candidate;
  int err = EEXIST;
  for (int attempt = 0; attempt < kSessionNameAttempts && err == EEXIST; ++attempt) {
    candidate = path::Join({CacheRoot, std::string(kSessionPrefix) + std::to_string(number(random))});
    if (::mkdir(candidate.c_str(), 0700) == 0) return candidate;
    err = errno;
  }
  return Fail(Error::System("mkdir", candidate, err));
}

std::string Host::transferDir(uint32_t id) const { return path::Join({dir, std::to_string(id)}); }

void Host::close() {
  local.clear();
  localPaths.clear();
  if (recordings) {
    std::vector<uint32_t> open;
    for (const auto& [id, rec] : *recordings) open.push_back(id);
    std::string path;
    for (uint32_t id : open) (void)endRecording(id, path);
  }
  if (receiver) receiver->CancelAll();
  if (!retain && !dir.empty()) {
    if (auto removed = fs::RemoveAll(dir); !removed) reportCleanupFailure("Connector-Cache entfernen", removed.error());
  }
}

void Host::cancel(uint32_t id) {
  receiver->Cancel(id);
  auto announced = pending.find(id);
  if (announced == pending.end()) return;
  bytes -= announced->second;
  pending.erase(announced);
  offsets.erase(id);
  if (auto removed = fs::Remove(transferDir(id)); !removed) {
    reportCleanupFailure("Connector-Cacheordner entfernen", removed.error());
  }
}

}  // namespace tv::connector
