// Files from the remote side: announced, received block by block through the receiver into their
// own transfer folder, then held by transfer id within a budget of files and bytes.

#include <string>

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

  receiveDir = transferDir(id);
  if (auto made = fs::MakeDir(receiveDir, 0700); !made) return made;
  if (auto started = receiver->Start(id, request.Name, request.Size, false); !started) {
    if (auto removed = fs::Remove(receiveDir); !removed) {
      return Fail(Error::Wrap("%w; Cacheordner entfernen: " + removed.error().text(), std::move(started.error())));
    }
    return started;
  }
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
  auto ended = receiver->End(id);
  if (!ended) {
    cancel(id);
    return Fail(std::move(ended.error()));
  }
  sizes[id] = pending[id];
  pending.erase(id);
  offsets.erase(id);
  remote[id] = std::move(ended->path);
  return Ok();
}

}  // namespace tv::connector
