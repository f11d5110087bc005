// The session folder: made at start-up, stale ones of earlier sessions cleaned away, removed at
// shut-down unless files from it went to the clipboard or were dragged.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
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

bool lockingUnsupported(int err) {
  return err == ENOTSUP || err == EOPNOTSUPP || err == ENOLCK || err == EINVAL || err == EISDIR;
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
  auto opened = fs::Folder::Open(CacheRoot);
  if (!opened) return Fail(std::move(opened.error()));
  root = std::move(*opened);
  if (auto cleaned = cleanCache(); !cleaned) return cleaned;
  if (auto made = makeSessionDir(); !made) return made;
  // The tables are empty still: a host starts only once. The receiver runs its file work at once
  // on this thread (Exec unset), and each "begin" hands it the transfer's folder itself, so that
  // it needs no folder function; the host never starts one for the clipboard.
  receiver.MaxSize = kMaxHeldBytes;
  return Ok();
}

Status Host::cleanCache() {
  auto clipboardPaths = Clipboard->ClipboardFiles();
  if (!clipboardPaths) {
    // A clipboard that cannot be read (its owner does not answer; under Wayland nothing is known of
    // it before the window has had the keyboard) may hold files of any stale folder, and a viewer
    // that never starts helps nobody: every folder stays until the clipboard can be read, which
    // the first "clipboard-read" tries again.
    staleLeft = true;
    staleCause = std::move(clipboardPaths.error());
    return Ok();
  }
  return removeStale(*clipboardPaths);
}

void Host::removeStaleLeftAtStart(const std::vector<std::string>& clipboardPaths) {
  if (!staleLeft) return;
  staleLeft = false;
  staleCause.reset();
  if (auto removed = removeStale(clipboardPaths); !removed) {
    reportCleanupFailure("Connector-Cache bereinigen", removed.error());
  }
}

Status Host::removeStale(const std::vector<std::string>& clipboardPaths) {
  auto names = fs::ListAt(root);
  if (!names) return Fail(std::move(names.error()));
  // One order on every file system.
  std::sort(names->begin(), names->end());
  const auto now = std::chrono::system_clock::now();
  for (const auto& name : *names) {
    if (!name.starts_with(kSessionPrefix)) continue;
    const std::string folder = root.Child(name);
    struct stat st;
    // A link is never a folder here, whatever it points to.
    if (::fstatat(root.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      return Fail(Error::System("lstat", folder, errno));
    }
    if (!S_ISDIR(st.st_mode)) continue;
    // A modification time in the future keeps the folder.
    if (now - modificationTime(st) < kStaleAfter) continue;
    if (inUse(folder, clipboardPaths)) continue;
    // A folder that cannot be judged or removed (left by a run as another user, say) must not
    // keep every later viewer from starting: it is named and passed over.
    auto live = isLive(name);
    if (!live) {
      reportCleanupFailure("Connector-Cache bereinigen", live.error());
      continue;
    }
    if (*live) continue;
    if (auto removed = fs::RemoveAllAt(root, name); !removed) {
      reportCleanupFailure("Connector-Cache bereinigen", removed.error());
    }
  }
  return Ok();
}

// A running host keeps its session folder locked (flock on the folder itself, so that nothing
// shows in it), and the kernel drops the lock when the process ends, however it ends. So another
// host on the same cache root can tell a live session folder from a stale one, whatever its age.
Result<bool> Host::isLive(const std::string& name) {
  auto folder = fs::Folder::OpenAt(root, name);
  if (!folder) return Fail(std::move(folder.error()));
  if (::flock(folder->fd(), LOCK_SH | LOCK_NB) == 0) return false;
  if (errno == EWOULDBLOCK) return true;
  // Where the volume cannot lock, no host could have locked it either: only its age counts.
  if (lockingUnsupported(errno)) return false;
  return Fail(Error::System("flock", folder->path(), errno));
}

bool Host::inUse(const std::string& folder, const std::vector<std::string>& clipboardPaths) {
  for (const auto& clipped : clipboardPaths) {
    auto rel = path::Rel(folder, clipped);
    if (rel && *rel != ".." && !rel->starts_with("../")) return true;
  }
  return false;
}

Status Host::makeSessionDir() {
  std::random_device source;
  std::seed_seq seed{source(), source(), source(), source()};
  std::mt19937_64 random(seed);
  std::uniform_int_distribution<uint32_t> number;
  std::string name;
  for (int attempt = 0; attempt < kSessionNameAttempts; ++attempt) {
    name = std::string(kSessionPrefix) + std::to_string(number(random));
    auto made = fs::Folder::MakeAt(root, name, 0700);
    if (!made) {
      if (made.error().errnum() == EEXIST) continue;
      return Fail(std::move(made.error()));
    }
    // Held as long as the descriptor stays open; closing it at shut-down ends the lock. A volume
    // that cannot lock (some network volumes) leaves the folder to the age rule alone, rather
    // than keep the viewer from starting.
    if (::flock(made->fd(), LOCK_EX | LOCK_NB) != 0 && !lockingUnsupported(errno)) {
      Error error = Error::System("flock", made->path(), errno);
      (void)fs::RemoveAllAt(root, name);
      return Fail(std::move(error));
    }
    session = std::move(*made);
    sessionName = name;
    dir = session.path();
    return Ok();
  }
  return Fail(Error::System("mkdir", root.Child(name), EEXIST));
}

Status Host::sessionInPlace() const {
  if (!root.IsAtPath(CacheRoot) || !session.IsAt(root, sessionName)) return Fail(std::string(kCacheFolderSwapped));
  return Ok();
}

Status Host::transferInPlace(uint32_t id, const fs::Folder& folder) const {
  if (auto placed = sessionInPlace(); !placed) return placed;
  if (!folder.IsAt(session, std::to_string(id))) return Fail(std::string(kCacheFolderSwapped));
  return Ok();
}

void Host::endOffers(const char* label) {
  local.Clear();
  if (auto removed = removeImage(); !removed) reportCleanupFailure(label, removed.error());
}

void Host::close() {
  if (staleLeft && staleCause) reportCleanupFailure("Lokale Zwischenablage prüfen", *staleCause);
  // Nothing refers to the clipboard image's file: it goes even where the session folder stays.
  endOffers("Connector-Cache entfernen");
  std::vector<uint32_t> open;
  for (const auto& [id, rec] : recordings) open.push_back(id);
  std::string path;
  for (uint32_t id : open) (void)endRecording(id, path);
  receiver.CancelAll();
  if (!retain && session.valid()) {
    // Only the folder where it was made: one moved elsewhere is no longer inside the cache.
    Status removed = sessionInPlace();
    if (removed) removed = fs::RemoveAllAt(root, sessionName);
    if (!removed) reportCleanupFailure("Connector-Cache entfernen", removed.error());
  }
  // The descriptors go, and with the session folder's its lock. The transfers' folders and the
  // held files' pins go with their table; a closed host answers nothing from it any more.
  transfers = TransferTable();
  session = fs::Folder();
  root = fs::Folder();
}

void Host::cancel(uint32_t id) {
  receiver.Cancel(id);
  abandon(id);
}

void Host::abandon(uint32_t id) {
  std::optional<Transfer> abandoned = transfers.Abandon(id);
  if (!abandoned) return;
  Status removed = transferInPlace(id, abandoned->folder);
  if (removed) removed = fs::RemoveAt(session, std::to_string(id));
  if (!removed) reportCleanupFailure("Connector-Cacheordner entfernen", removed.error());
}

}  // namespace tv::connector
