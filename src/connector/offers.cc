// Clipboard exchange: local clipboard files offered to the page and read in blocks, received
// files put on the local clipboard or handed to drag and drop.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/string_fill.h"
#include "connector/host.h"

namespace tv::connector {
namespace {

// Opens a clipboard file for reading. O_NONBLOCK keeps a named pipe on the clipboard from
// blocking the host until some writer appears; it is cleared again, so that a file that does turn
// out regular reads normally.
Result<fs::UniqueFd> openForReading(const std::string& path) {
  auto file = fs::Open(path, O_RDONLY | O_NONBLOCK);
  if (!file) return file;
  int flags = ::fcntl(file->get(), F_GETFL);
  if (flags >= 0) ::fcntl(file->get(), F_SETFL, flags & ~O_NONBLOCK);
  return file;
}

}  // namespace

bool Host::holdsReceivedFile(const HeldFile& held) {
  const CommittedFile& committed = held.committed;
  struct stat st;
  return !committed.name.empty() &&
         ::fstatat(held.folder.fd(), committed.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         st.st_dev == committed.dev && st.st_ino == committed.ino;
}

Status Host::clipboardRead(Response& response) {
  // Earlier offers end here, whatever follows.
  endOffers("Connector-Cache bereinigen");
  auto paths = Clipboard->ClipboardFiles();
  if (!paths) return Fail(std::move(paths.error()));
  removeStaleLeftAtStart(*paths);
  if (paths->size() > kMaxClipboardFiles) {
    return Fail("Maximal " + std::to_string(kMaxClipboardFiles) + " Dateien gleichzeitig kopieren");
  }
  if (paths->empty()) {
    auto text = Clipboard->ClipboardText();
    if (!text) return Fail(std::move(text.error()));
    if (text->size() > kMaxClipboardText) return Fail("Zwischenablagentext zu groß");
    if (!text->empty()) {
      response.Text = std::move(*text);
      return Ok();
    }
    // A screenshot holds neither files nor text.
    auto image = Clipboard->ClipboardImage();
    if (!image) return Fail(std::move(image.error()));
    if (!*image) return Ok();
    return offerImage(std::move(**image), response);
  }
  return offerFiles(*paths, response);
}

Status Host::offerFiles(const std::vector<std::string>& paths, Response& response) {
  std::vector<uint32_t> remoteIds(paths.size(), 0);
  bool allRemote = true;
  for (size_t i = 0; i < paths.size(); ++i) {
    for (const auto& [id, held] : transfers.HeldFiles()) {
      if (held.path == paths[i]) {
        remoteIds[i] = id;
        break;
      }
    }
    // Transfer ids are never 0, so 0 means "not received".
    if (remoteIds[i] == 0) allRemote = false;
  }
  response.Remote = allRemote;

  for (size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    auto file = openForReading(path);
    if (!file) return Fail(std::move(file.error()));
    struct stat st;
    if (::fstat(file->get(), &st) != 0) return Fail(Error::System("stat", path, errno));
    if (!S_ISREG(st.st_mode)) return Fail("Nur einzelne Dateien werden unterstützt: " + path::Base(path));
    if (st.st_size > kMaxOfferSize) return Fail("Datei größer als 2 GB");
    const auto size = static_cast<int64_t>(st.st_size);
    const uint32_t id = local.Add(LocalFile{std::move(*file), path, size});
    response.Files.push_back(Offer{id, path::Base(path), size, remoteIds[i]});
  }
  return Ok();
}

Status Host::read(const Request& request, Response& response) {
  const LocalFile* offer = local.Find(request.ID);
  if (offer == nullptr || request.Offset < 0 || request.Length < 0 || request.Length > kMaxBlock) {
    return Fail("Ungültige lokale Dateianforderung");
  }
  // No file reaches past the largest offset; asking for less keeps the end from overflowing.
  const int64_t length = std::min(request.Length, std::numeric_limits<int64_t>::max() - request.Offset);
  // Read straight into the response's block; the reply encodes it once, into the script itself.
  Result<size_t> got = 0;
  ResizeAndFill(response.Block, static_cast<size_t>(length), [&](char* dst) -> size_t {
    got = fs::ReadAtInto(offer->file.get(), request.Offset, dst, static_cast<size_t>(length), offer->path);
    return got ? *got : 0;
  });
  if (!got) return Fail(std::move(got.error()));
  // An end inside the offered size means the file shrank: the remote side would get a short file.
  if (static_cast<int64_t>(*got) < length && request.Offset + static_cast<int64_t>(*got) < offer->size) {
    response.Block.clear();
    return Fail("Lokale Datei ist kürzer als angeboten");
  }
  return Ok();
}

Result<std::vector<std::string>> Host::heldPaths(const std::vector<uint32_t>& ids) {
  if (ids.empty() || ids.size() > kMaxClipboardFiles) return Fail("Keine gültige Dateiauswahl");
  std::vector<std::string> paths;
  paths.reserve(ids.size());
  for (uint32_t id : ids) {
    const HeldFile* held = transfers.Held(id);
    if (held == nullptr) return Fail("Datei noch nicht vollständig übertragen");
    // The path handed out must still name the file that was received, inside the cache.
    if (auto placed = transferInPlace(id, held->folder); !placed) return Fail(std::move(placed.error()));
    if (!holdsReceivedFile(*held)) return Fail("Empfangene Datei ist nicht mehr im Cache vorhanden");
    paths.push_back(held->path);
  }
  return paths;
}

Status Host::drag(const Request& request) {
  auto paths = heldPaths(request.IDs);
  if (!paths) return Fail(std::move(paths.error()));
  // Set before the call: whatever Drag does, the files may be in use from now on.
  retain = true;
  for (uint32_t id : request.IDs) transfers.MarkDragged(id);
  return Drag(*paths);
}

Status Host::clipboardWrite(const Request& request) {
  auto paths = heldPaths(request.IDs);
  if (!paths) return Fail(std::move(paths.error()));
  retain = true;
  // One received picture goes as its file and as the picture itself.
  std::optional<ClipboardPicture> picture;
  if (paths->size() == 1) picture = pictureOf(*transfers.Held(request.IDs.front()));
  Status set =
      picture ? Clipboard->SetClipboardFileAndPicture(paths->front(), *picture) : Clipboard->SetClipboardFiles(*paths);
  if (!set) return set;
  return dropUnreferenced(request.IDs);
}

Status Host::dropUnreferenced(const std::vector<uint32_t>& ids) {
  const std::set<uint32_t> kept(ids.begin(), ids.end());
  std::vector<uint32_t> unreferenced;
  for (const auto& [id, held] : transfers.HeldFiles()) {
    if (!kept.contains(id) && !held.dragged) unreferenced.push_back(id);
  }
  for (uint32_t id : unreferenced) {
    const HeldFile* held = transfers.Held(id);
    if (held == nullptr) continue;
    auto fileNotRemoved = [](Error cause) {
      return Fail(
          Error::Wrap("Zwischenablage gesetzt, alte Cachedatei konnte nicht entfernt werden: %w", std::move(cause)));
    };
    // Removed only through the folders the host made, and only where they were made: a link in
    // their place may lead to anyone's documents.
    if (auto placed = sessionInPlace(); !placed) return fileNotRemoved(std::move(placed.error()));
    const std::string name = std::to_string(id);
    const fs::Folder& folder = held->folder;
    struct stat st;
    const bool folderThere = ::fstatat(session.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!folderThere && errno != ENOENT) return fileNotRemoved(Error::System("stat", session.Child(name), errno));
    if (folderThere && !folder.Is(st)) return fileNotRemoved(Error(std::string(kCacheFolderSwapped)));
    // A file someone already deleted is as good as deleted by us; one put in its place is not ours.
    if (folderThere) {
      const std::string& file = held->committed.name;
      if (::fstatat(folder.fd(), file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (!holdsReceivedFile(*held)) return fileNotRemoved(Error("Empfangene Datei wurde ersetzt: " + held->path));
        if (::unlinkat(folder.fd(), file.c_str(), 0) != 0 && errno != ENOENT) {
          return fileNotRemoved(Error::System("remove", held->path, errno));
        }
      } else if (errno != ENOENT) {
        return fileNotRemoved(Error::System("stat", held->path, errno));
      }
    }
    transfers.Drop(id);
    if (folderThere && ::unlinkat(session.fd(), name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
      return Fail(Error::Wrap("Zwischenablage gesetzt, alter Cacheordner konnte nicht entfernt werden: %w",
                              Error::System("remove", session.Child(name), errno)));
    }
  }
  return Ok();
}

}  // namespace tv::connector
