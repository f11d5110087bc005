#pragma once
// The files of the remote side, by transfer id: transfers in progress and finished files still
// held, within one budget of files and bytes.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/error.h"
#include "base/fs.h"

namespace tv::connector {

// A file of the remote side being received: announced by "begin", filled block by block.
struct Transfer {
  int64_t size = 0;    // the announced size, reserved in the budget from "begin" on
  int64_t offset = 0;  // bytes received so far: where the next block must start
  fs::Folder folder;   // its transfer folder, held from the moment it was made
};

// A finished file as it was committed, so that a stand-in put in its place is not taken for it.
struct CommittedFile {
  std::string name;  // its name in the transfer folder
  // Kept open so that its inode number cannot pass to a new file while the host holds it.
  fs::UniqueFd pin;
  dev_t dev = 0;  // 0 and 0 when it could not be looked at: then nothing is taken for it
  ino_t ino = 0;
};

// The committed file under name in folder, pinned so that a stand-in is never taken for it. What is
// not a regular file there (a folder, a pipe, a link) stays unpinned, and is then never taken for
// the file received.
CommittedFile PinCommitted(const fs::Folder& folder, std::string name);

// A finished file of the remote side, held until a "clipboard-write" no longer refers to it.
struct HeldFile {
  std::string path;      // its full path, as the clipboard and Drag are given it
  int64_t size = 0;      // its announced size, still counted in the budget
  bool dragged = false;  // handed to Drag: then it is held for the rest of the host's life
  fs::Folder folder;     // its transfer folder
  CommittedFile committed;
};

// Every transfer id the host knows, either in progress or finished and held, never both. Together
// they stay within kMaxHeldFiles files and kMaxHeldBytes bytes.
class TransferTable {
 public:
  // Whether a transfer of size bytes may begin under id; fails with the text the page is given.
  [[nodiscard]] Status Admit(uint32_t id, int64_t size) const;
  // Enters a transfer in progress, reserving its size; fails as Admit does, entering nothing.
  [[nodiscard]] Status Begin(uint32_t id, int64_t size, fs::Folder folder);
  // The transfer in progress under id, or nullptr.
  const Transfer* Pending(uint32_t id) const;
  // Records that the transfer in progress under id has received total bytes.
  void Received(uint32_t id, int64_t total);
  // Removes the transfer in progress under id and frees its size; gives it, or nothing when id is
  // not in progress.
  std::optional<Transfer> Abandon(uint32_t id);
  // Moves the transfer in progress under id to the held files, its size staying reserved; an id
  // not in progress is left alone.
  void Finish(uint32_t id, std::string path, CommittedFile committed);

  // The held file under id, or nullptr.
  const HeldFile* Held(uint32_t id) const;
  // Every held file, by id in ascending order.
  const std::map<uint32_t, HeldFile>& HeldFiles() const { return remote; }
  // Marks the held file under id as handed to Drag; an id not held is left alone.
  void MarkDragged(uint32_t id);
  // Forgets the held file under id and frees its size; an id not held is left alone.
  void Drop(uint32_t id);

  // Bytes reserved by transfers in progress and by held files.
  int64_t Bytes() const { return bytes; }

 private:
  std::map<uint32_t, Transfer> pending;   // transfers in progress
  std::map<uint32_t, HeldFile> remote;    // finished files still held
  int64_t bytes = 0;  // sizes in pending plus sizes in remote; never above kMaxHeldBytes
};

}  // namespace tv::connector
