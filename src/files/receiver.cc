#include "files/receiver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <random>
#include <utility>
#include <vector>

#include "files/free_name_commit.h"
#include "files/safe_name.h"

namespace tv::files {

namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr std::string_view kClipSubfolder = "Zwischenablage";
// Tries of a fresh random part-file name while the drawn one exists.
constexpr int kPartNameTries = 10000;

// One lock for every receiver of the process: choosing a free name and moving into it must be
// one step, or two transfers of the same name could pick the same path.
Mutex& CommitLock() {
  static Mutex lock;
  return lock;
}

struct PartFile {
  fs::UniqueFd fd;
  std::string path;
  std::string name;
};

// A hidden, new file in dir; never an existing entry and never through a link.
Result<PartFile> CreatePartFile(const fs::Folder& dir) {
  std::random_device random;
  int err = EEXIST;
  for (int i = 0; i < kPartNameTries; ++i) {
    const auto number = static_cast<uint32_t>(random());
    PartFile part;
    part.name = ".tarvelinde-" + std::to_string(number) + ".part";
    part.path = dir.Child(part.name);
    auto made = fs::CreateNewAt(dir, part.name, O_RDWR, kFileMode);
    if (made) {
      part.fd = std::move(*made);
      return part;
    }
    err = made.error().errnum();
    if (err != EEXIST) return Fail(std::move(made.error()));
  }
  return Fail(Error::System("open", dir.Child(".tarvelinde-*.part"), err));
}

// The subfolder name of dir, made when missing; never reached through a link.
Result<fs::Folder> Subfolder(const fs::Folder& dir, std::string_view name) {
  auto made = fs::Folder::MakeAt(dir, name, kFolderMode);
  if (made || made.error().errnum() != EEXIST) return made;
  return fs::Folder::OpenAt(dir, name);
}

void RemovePart(const fs::Folder& dir, const std::string& partName) { ::unlinkat(dir.fd(), partName.c_str(), 0); }

}  // namespace

Receiver::~Receiver() { CancelAll(); }

Status Receiver::run(const Work& work) {
  if (Exec) return Exec(work);
  return work();
}

std::unique_ptr<Receiver::incoming> Receiver::take(uint32_t id) {
  MutexLock lock(mu);
  auto it = in.find(id);
  if (it == in.end()) return nullptr;
  std::unique_ptr<incoming> rec = std::move(it->second);
  in.erase(it);
  return rec;
}

Status Receiver::Start(uint32_t id, std::string_view name, int64_t size, bool clip) {
  return start(id, name, size, clip, nullptr);
}

Status Receiver::StartIn(uint32_t id, std::string_view name, int64_t size, const fs::Folder& dir) {
  return start(id, name, size, false, &dir);
}

Status Receiver::start(uint32_t id, std::string_view name, int64_t size, bool clip, const fs::Folder* given) {
  if (size < 0 || (MaxSize > 0 && size > MaxSize)) {
    return Fail("Datei zu groß (Limit " + std::to_string(MaxSize >> 20) + " MB)");
  }
  MutexLock lock(mu);
  if (in.contains(id)) return Fail("Übertragung läuft bereits");
  if (in.size() >= kMaxTransfers) return Fail("zu viele gleichzeitige Übertragungen");

  auto rec = std::make_unique<incoming>();
  rec->name = SafeName(name);
  rec->size = size;
  rec->clip = clip;
  Status created = run([&]() -> Status {
    fs::Folder folder;
    if (given != nullptr) {
      folder = *given;
    } else {
      const bool ownClipDir = clip && ClipDir;
      const auto& chooseDir = ownClipDir ? ClipDir : Dir;
      if (!chooseDir) return Fail("Kein Ordner für eingehende Dateien");
      Result<fs::Folder> dir = chooseDir();
      if (!dir) return Fail(std::move(dir.error()));
      folder = std::move(*dir);
    }
    if (clip && !ClipDir) {
      auto sub = Subfolder(folder, kClipSubfolder);
      if (!sub) return Fail(std::move(sub.error()));
      folder = std::move(*sub);
    }
    rec->dir = folder;
    Result<PartFile> part = CreatePartFile(folder);
    if (!part) return Fail(std::move(part.error()));
    rec->f = std::move(part->fd);
    rec->part = std::move(part->path);
    rec->partName = std::move(part->name);
    return Ok();
  });
  if (!created) {
    // Only reachable with a part file when the runner fails after the work succeeded.
    if (rec->f) {
      (void)rec->f.Close(rec->part);
      RemovePart(rec->dir, rec->partName);
    }
    return created;
  }
  in.emplace(id, std::move(rec));
  return Ok();
}

Result<int64_t> Receiver::Write(uint32_t id, std::string_view data) {
  incoming* rec = nullptr;
  {
    MutexLock lock(mu);
    if (auto it = in.find(id); it != in.end()) rec = it->second.get();
  }
  if (rec == nullptr) return Fail("unbekannte Übertragung");
  if (data.size() > static_cast<uint64_t>(rec->size - rec->received)) {
    Cancel(id);
    return Fail("mehr Daten als angekündigt");
  }
  if (auto written = fs::WriteAll(rec->f.get(), data, rec->part); !written) {
    Cancel(id);
    return Fail(std::move(written.error()));
  }
  rec->received += static_cast<int64_t>(data.size());
  return rec->received;
}

Result<EndResult> Receiver::End(uint32_t id) {
  std::unique_ptr<incoming> rec = take(id);
  if (!rec) return Fail("unbekannte Übertragung");
  const bool complete = rec->received == rec->size;
  // Data first, name second: otherwise a power loss soon after can leave the final name on an
  // empty file, the data never having been allocated.
  Status synced = complete ? fs::SyncData(rec->f.get(), rec->part) : Ok();
  if (auto closed = rec->f.Close(rec->part); !closed) {
    RemovePart(rec->dir, rec->partName);
    return Fail(std::move(closed.error()));
  }
  if (!complete) {
    RemovePart(rec->dir, rec->partName);
    return Fail("Übertragung unvollständig");
  }
  if (!synced) {
    RemovePart(rec->dir, rec->partName);
    return Fail(std::move(synced.error()));
  }
  std::string final;
  Status committed = run([&]() -> Status {
    MutexLock commit(CommitLock());
    auto taken = CommitUnderFreeName(rec->dir, rec->partName, rec->name);
    if (!taken) return Fail(std::move(taken.error()));
    final = rec->dir.Child(*taken);
    return Ok();
  });
  if (!committed) {
    RemovePart(rec->dir, rec->partName);
    return Fail(std::move(committed.error()));
  }
  return EndResult{std::move(final), rec->clip};
}

void Receiver::Cancel(uint32_t id) {
  std::unique_ptr<incoming> rec = take(id);
  if (!rec) return;
  (void)rec->f.Close(rec->part);
  RemovePart(rec->dir, rec->partName);
}

void Receiver::CancelAll() {
  std::vector<uint32_t> ids;
  {
    MutexLock lock(mu);
    ids.reserve(in.size());
    for (const auto& [id, rec] : in) ids.push_back(id);
  }
  for (uint32_t id : ids) Cancel(id);
}

}  // namespace tv::files
