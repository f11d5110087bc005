/*
 * Keeps a transfer's size reserved in bytes while its id moves from pending to remote. Begin adds
 * the size, Finish carries it over unchanged, and Abandon or Drop gives it back. Pointers from
 * Pending and Held point into the maps, so they are dead once their entry is removed.
 */
#include "connector/transfer_table.h"

#include <utility>

#include "connector/limits.h"

namespace tv::connector {

// Zero is no valid id and gets the limit's message too. With 10 bytes left, size 10 passes and 11
// fails.
Status TransferTable::Admit(uint32_t id, int64_t size) const {
  // bytes never exceeds the limit, so the difference cannot overflow where a sum could.
  if (id == 0 || size < 0 || size > kMaxHeldBytes - bytes || pending.size() + remote.size() >= kMaxHeldFiles) {
    return Fail("Connector-Cachelimit erreicht (64 Dateien / 2 GB)");
  }
  if (remote.contains(id)) return Fail("Datei bereits übertragen");
  if (pending.contains(id)) return Fail("Dateiübertragung läuft bereits");
  return Ok();
}

Status TransferTable::Begin(uint32_t id, int64_t size, fs::Folder folder) {
  if (auto admitted = Admit(id, size); !admitted) return admitted;
  // Admit has ruled out a pending id, so emplace inserts and the size is counted once.
  pending.emplace(id, Transfer{size, 0, std::move(folder)});
  bytes += size;
  return Ok();
}

const Transfer* TransferTable::Pending(uint32_t id) const {
  auto found = pending.find(id);
  return found == pending.end() ? nullptr : &found->second;
}

// total replaces the offset: after blocks of 100 and 50 bytes it is 150.
void TransferTable::Received(uint32_t id, int64_t total) {
  if (auto found = pending.find(id); found != pending.end()) found->second.offset = total;
}

std::optional<Transfer> TransferTable::Abandon(uint32_t id) {
  auto found = pending.find(id);
  if (found == pending.end()) return std::nullopt;
  Transfer transfer = std::move(found->second);
  pending.erase(found);
  bytes -= transfer.size;
  return transfer;
}

void TransferTable::Finish(uint32_t id, std::string path, CommittedFile committed) {
  auto found = pending.find(id);
  if (found == pending.end()) return;
  Transfer& transfer = found->second;
  // Admitted ids are never held and in progress at once, so this enters a new entry.
  remote.insert_or_assign(
      id, HeldFile{std::move(path), transfer.size, false, std::move(transfer.folder), std::move(committed)});
  pending.erase(found);
}

const HeldFile* TransferTable::Held(uint32_t id) const {
  auto found = remote.find(id);
  return found == remote.end() ? nullptr : &found->second;
}

// Drop does not look at this flag, so keeping a dragged file is up to the caller.
void TransferTable::MarkDragged(uint32_t id) {
  if (auto found = remote.find(id); found != remote.end()) found->second.dragged = true;
}

void TransferTable::Drop(uint32_t id) {
  auto found = remote.find(id);
  if (found == remote.end()) return;
  // The size is read first, since erase destroys the entry.
  bytes -= found->second.size;
  remote.erase(found);
}

}  // namespace tv::connector
