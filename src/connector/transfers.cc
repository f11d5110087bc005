// Files from the remote side: announced, received block by block through the receiver into their
// own transfer folder, then held by transfer id within a budget of files and bytes.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>

#include "base/path.h"
#include "connector/block_data.h"
#include "connector/host.h"

namespace tv::connector {

Status Host::begin(const Request& request) {
  const uint32_t id = request.ID;
  // bytes never exceeds the limit, so the difference cannot overflow where a sum could.
  if (id == 0 || request.Size < 0 || request.Size > kMaxHeldBytes - bytes ||
      pending.size() + remote.size() >= kMaxHeldFiles) {
    return Fail("Connector-Cachelimit erreicht (64 Dateien / 2 GB)");
  }
  if (remote.contains(id)) return Fail("Datei bereits übertragen");
  if (pending.contains(id)) return Fail("Dateiübertragung läuft bereits");

  // Every later step goes through the folder's descriptor; a link in the session folder's place
  // must not receive the transfer.
  if (auto placed = sessionInPlace(); !placed) return placed;
  auto made = fs::Folder::MakeAt(session, std::to_string(id), 0700);
  if (!made) return Fail(std::move(made.error()));
  receiveDir = std::move(*made);
  if (auto started = receiver->Start(id, request.Name, request.Size, false); !started) {
    if (auto removed = fs::RemoveAt(session, std::to_string(id)); !removed) {
      return Fail(Error::Wrap("%w; Cacheordner entfernen: " + removed.error().text(), std::move(started.error())));
    }
    return started;
  }
  folders[id] = transferFolder{receiveDir, {}, {}, 0, 0};
  pending[id] = request.Size;
  offsets[id] = 0;
  bytes += request.Size;
  return Ok();
}

Status Host::chunk(const Request& request) {
  auto offset = offsets.find(request.ID);
  // The length is checked first so that no oversized text is ever decoded.
  if (offset == offsets.end() || request.Offset != offset->second || DataTooLong(request)) {
    return Fail("Ungültiger Connector-Dateiblock");
  }
  auto block = BlockBytes(request, blockBuffer);
  if (!block) return Fail(std::move(block.error()));
  if (static_cast<int64_t>(block->size()) > kMaxBlock) return Fail("Connector-Dateiblock größer als 64 KB");
  auto received = receiver->Write(request.ID, *block);
  if (!received) {
    cancel(request.ID);
    return Fail(std::move(received.error()));
  }
  offset->second = *received;
  return Ok();
}

Status Host::finish(const Request& request) {
  const uint32_t id = request.ID;
  // Committed only where the folder was made: a moved or replaced one is outside the cache now.
  // Blocks are not checked one by one (each look costs several microseconds a block): they only
  // ever reach the transfer's own part file through its descriptor, and a part file whose folder
  // was moved away is removed here instead of committed.
  if (pending.contains(id)) {
    if (auto placed = transferInPlace(id); !placed) {
      cancel(id);
      return placed;
    }
  }
  auto ended = receiver->End(id);
  if (!ended) {
    cancel(id);
    return Fail(std::move(ended.error()));
  }
  sizes[id] = pending[id];
  pending.erase(id);
  offsets.erase(id);
  transferFolder& held = folders[id];
  held.file = path::Base(ended->path);
  const int fd = ::openat(held.folder.fd(), held.file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  held.pin = fs::UniqueFd(fd);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    held.dev = st.st_dev;
    held.ino = st.st_ino;
  }
  remote[id] = std::move(ended->path);
  return Ok();
}

}  // namespace tv::connector
