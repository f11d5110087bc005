// Session recordings streamed by the page into new files of the recording folder.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "base/ascii.h"
#include "base/path.h"
#include "base/utf8.h"
#include "connector/block_data.h"
#include "connector/host.h"
#include "files/unicode_tables.h"

namespace tv::connector {
namespace {

constexpr std::array<std::string_view, 3> kRecordingExtensions = {".webm", ".mp4", ".jsonl"};
constexpr std::string_view kForbiddenInStem = "/\\:*?\"<>|";

bool acceptedExtension(std::string_view ext) {
  for (auto accepted : kRecordingExtensions) {
    if (ext == accepted) return true;
  }
  return false;
}

// The stem as it goes into the file name: characters that would disguise the name (a right-to-left
// override making ".exe" read as ".pdf", say) become underscores, as in received names.
std::string visibleStem(std::string_view stem) {
  std::string out;
  out.reserve(stem.size());
  while (!stem.empty()) {
    const utf8::Rune rune = utf8::Decode(stem);
    if (files::IsHiddenFormatting(rune.value)) {
      out.push_back('_');
    } else {
      out.append(stem.substr(0, rune.size));
    }
    stem.remove_prefix(rune.size);
  }
  return out;
}

}  // namespace

Result<std::string> Host::beginRecording(uint32_t id, const std::string& name) {
  if (RecordRoot.empty()) return Fail("Aufzeichnung ist in diesem Viewer nicht verfügbar");
  const std::string rawExt = path::Ext(name);
  const std::string_view stem = std::string_view(name).substr(0, name.size() - rawExt.size());
  // Only ASCII letters matter: no other character lowers to a letter of the accepted extensions.
  const std::string ext = ascii::Lower(rawExt);
  if (id == 0 || !acceptedExtension(ext) || stem.empty() || stem == "." ||
      stem.find_first_of(kForbiddenInStem) != std::string_view::npos) {
    return Fail("Ungültiger Aufzeichnungsname");
  }
  if (recordings.contains(id)) return Fail("Aufzeichnung läuft bereits");
  if (recordings.size() >= kMaxOpenRecordings) return Fail("Zu viele gleichzeitige Aufzeichnungen");
  if (auto made = fs::MakeDirAll(RecordRoot, 0700); !made) return Fail(std::move(made.error()));
  // The recording goes into the folder itself, never where a link in its place leads.
  auto folder = fs::Folder::Open(RecordRoot);
  if (!folder) {
    struct stat st;
    if (::lstat(RecordRoot.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) return Fail(std::string(kRecordFolderSwapped));
    return Fail(std::move(folder.error()));
  }
  const std::string visible = visibleStem(stem);

  for (int attempt = 1; attempt <= kRecordingNameAttempts; ++attempt) {
    std::string fileName(visible);
    if (attempt > 1) {
      fileName += '-';
      fileName += std::to_string(attempt);
    }
    fileName += ext;
    const std::string candidate = folder->Child(fileName);
    // An existing entry, a link included, is never opened: the name is taken and the next is tried.
    auto file = fs::CreateNewAt(*folder, fileName, O_WRONLY, 0600);
    if (!file) {
      if (file.error().errnum() == EEXIST) continue;
      return Fail(std::move(file.error()));
    }
    recordings.insert_or_assign(id, recording{std::move(*file), candidate, 0});
    return candidate;
  }
  return Fail("Aufzeichnungsdatei konnte nicht angelegt werden");
}

Status Host::writeRecording(const Request& request) {
  auto found = recordings.find(request.ID);
  recording* open = found == recordings.end() ? nullptr : &found->second;
  // The length is checked first so that no oversized text is ever decoded.
  if (open == nullptr || request.Offset != open->size || DataTooLong(request)) {
    return Fail("Ungültiger Aufzeichnungsblock");
  }
  recording& rec = *open;
  auto block = BlockBytes(request, blockBuffer);
  if (!block) return Fail(std::move(block.error()));
  const auto length = static_cast<int64_t>(block->size());
  if (length > kMaxBlock || length > kMaxRecordingSize - rec.size) {
    return Fail("Aufzeichnung zu groß (maximal 8 GB je Datei)");
  }
  if (auto written = fs::WriteAllAt(rec.file.get(), *block, rec.size, rec.path); !written) {
    // Whatever part of the block reached the file goes again, so that a retried block lands
    // exactly where this one should have.
    (void)::ftruncate(rec.file.get(), static_cast<off_t>(rec.size));
    return written;
  }
  rec.size += length;
  return Ok();
}

Status Host::endRecording(uint32_t id, std::string& path) {
  auto open = recordings.find(id);
  if (open == recordings.end()) return Fail("Unbekannte Aufzeichnung");
  recording rec = std::move(open->second);
  recordings.erase(open);
  path = rec.path;
  // The recording is complete on disk before it is reported as ended.
  Status synced = fs::SyncData(rec.file.get(), rec.path);
  Status closed = rec.file.Close(rec.path);
  if (!synced) return synced;
  return closed;
}

}  // namespace tv::connector
