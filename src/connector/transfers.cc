// Files from the remote side: announced, received block by block through the receiver into their
// own transfer folder, then held by transfer id within a budget of files and bytes.

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "base/eintr.h"
#include "base/path.h"
#include "connector/block_data.h"
#include "connector/host.h"

namespace tv::connector {

CommittedFile PinCommitted(const fs::Folder& folder, std::string name) {
  CommittedFile committed;
  committed.name = std::move(name);
  const int fd = RetryOnEintr(
      [&] { return ::openat(folder.fd(), committed.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); });
  committed.pin = fs::UniqueFd(fd);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    committed.dev = st.st_dev;
    committed.ino = st.st_ino;
  }
  return committed;
}

Status Host::begin(const Request& request) {
  const uint32_t id = request.ID;
  if (auto admitted = transfers.Admit(id, request.Size); !admitted) return admitted;

  // Every later step goes through the folder's descriptor; a link in the session folder's place
  // must not receive the transfer.
  if (auto placed = sessionInPlace(); !placed) return placed;
  const std::string name = std::to_string(id);
  auto made = fs::Folder::MakeAt(session, name, 0700);
  if (!made) return Fail(std::move(made.error()));
  const fs::Folder receiveDir = std::move(*made);
  Status started = receiver.StartIn(id, request.Name, request.Size, receiveDir);
  if (started) {
    started = transfers.Begin(id, request.Size, receiveDir);
    if (!started) receiver.Cancel(id);
  }
  if (!started) {
    if (auto removed = fs::RemoveAt(session, name); !removed) {
      return Fail(Error::Wrap("%w; Cacheordner entfernen: " + removed.error().text(), std::move(started.error())));
    }
    return started;
  }
  return Ok();
}

Status Host::chunk(const Request& request) {
  const Transfer* running = transfers.Pending(request.ID);
  // The length is checked first so that no oversized text is ever decoded.
  if (running == nullptr || request.Offset != running->offset || DataTooLong(request)) {
    return Fail("Ungültiger Connector-Dateiblock");
  }
  auto block = BlockBytes(request, blockBuffer);
  if (!block) return Fail(std::move(block.error()));
  if (static_cast<int64_t>(block->size()) > kMaxBlock) return Fail("Connector-Dateiblock größer als 64 KB");
  auto received = receiver.Write(request.ID, *block);
  if (!received) {
    // The receiver has dropped the transfer and its part file already.
    abandon(request.ID);
    return Fail(std::move(received.error()));
  }
  transfers.Received(request.ID, *received);
  return Ok();
}

Status Host::finish(const Request& request) {
  const uint32_t id = request.ID;
  const Transfer* running = transfers.Pending(id);
  // Committed only where the folder was made: a moved or replaced one is outside the cache now.
  // Blocks are not checked one by one (each look costs several microseconds a block): they only
  // ever reach the transfer's own part file through its descriptor, and a part file whose folder
  // was moved away is removed here instead of committed.
  if (running != nullptr) {
    if (auto placed = transferInPlace(id, running->folder); !placed) {
      cancel(id);
      return placed;
    }
  }
  // For an id not in progress here the receiver runs nothing either, and says so in its words.
  auto ended = receiver.End(id);
  if (!ended) {
    // End has dropped the transfer and its part file already, whatever failed.
    abandon(id);
    return Fail(std::move(ended.error()));
  }
  // The receiver runs only transfers begun here, so one it committed is in progress here too.
  if (running == nullptr) return Fail("unbekannte Übertragung");
  CommittedFile committed = PinCommitted(running->folder, path::Base(ended->path));
  transfers.Finish(id, std::move(ended->path), std::move(committed));
  return Ok();
}

}  // namespace tv::connector
