#pragma once
// The connector host: serves the page's connector commands for one viewer session.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/fs.h"
#include "base/thread_annotations.h"
#include "connector/clipboard.h"
#include "connector/limits.h"
#include "connector/offer_table.h"
#include "connector/records.h"
#include "connector/transfer_table.h"
#include "files/receiver.h"

namespace tv::connector {

using DragFunc = std::function<Status(const std::vector<std::string>& paths)>;

// A folder the host made was moved away or replaced (by a link, say) while the host ran.
inline constexpr std::string_view kCacheFolderSwapped = "Connector-Cacheordner wurde verschoben oder ersetzt";
inline constexpr std::string_view kRecordFolderSwapped = "Aufzeichnungsordner wurde verschoben oder ersetzt";

class Host {
 public:
  // Settings, filled in by the creator before Start; Clipboard and Drag must both be set.
  std::shared_ptr<connector::Clipboard> Clipboard;
  DragFunc Drag;
  std::string CacheRoot;
  std::string RecordRoot;  // empty: recordings are refused

  Host() = default;
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Runs once; a second Start fails. Handle before a successful Start, and every call after
  // Close, fails without touching the disk.
  [[nodiscard]] Status Start() TV_EXCLUDES(mu);
  Response Handle(const Request& request) TV_EXCLUDES(mu);
  // The same, with blockRoom's room (not its bytes) lent to the response's Block, so that a "read"
  // fills a buffer the caller keeps in use instead of a new one.
  Response Handle(const Request& request, BlockBuffer blockRoom) TV_EXCLUDES(mu);
  void Close() TV_EXCLUDES(mu);

  // The session folder, for tests and the shell; empty before Start.
  std::string SessionDir() const TV_EXCLUDES(mu);

 private:
  // Reaches into the state for tests that would otherwise need gigabytes of writes.
  friend class HostPeer;

  // One open recording: the file is written only by "record-chunk", in order.
  struct recording {
    fs::UniqueFd file;
    std::string path;  // its full path, handed back by "record-begin" and "record-end"
    int64_t size = 0;  // bytes written so far: where the next block must start
  };

  enum class phase { fresh, started, failed, closed };

  [[nodiscard]] Status handle(const Request& request, Response& response) TV_REQUIRES(mu);

  // Lifecycle (cache.cc).
  [[nodiscard]] Status init() TV_REQUIRES(mu);
  [[nodiscard]] Status cleanCache() TV_REQUIRES(mu);
  // Removes the stale session folders that hold none of these clipboard paths.
  [[nodiscard]] Status removeStale(const std::vector<std::string>& clipboardPaths) TV_REQUIRES(mu);
  // The clean-up that start-up had to leave, once a "clipboard-read" has read the clipboard's
  // files; its failures go to standard error, never to the command.
  void removeStaleLeftAtStart(const std::vector<std::string>& clipboardPaths) TV_REQUIRES(mu);
  // The offers of the latest "clipboard-read" end: their files close and the image's folder goes; a
  // folder that cannot be removed is told on standard error under label.
  void endOffers(const char* label) TV_REQUIRES(mu);
  // Whether the session folder at folder holds one of the clipboard's paths.
  static bool inUse(const std::string& folder, const std::vector<std::string>& clipboardPaths);
  // Whether the folder at name of root is the live session folder of a running host.
  [[nodiscard]] Result<bool> isLive(const std::string& name) TV_REQUIRES(mu);
  [[nodiscard]] Status makeSessionDir() TV_REQUIRES(mu);
  void close() TV_REQUIRES(mu);
  // Abandons a transfer in progress: the receiver drops its part file, then the host its side.
  void cancel(uint32_t id) TV_REQUIRES(mu);
  // The host's side of abandoning a transfer whose part file the receiver has dropped already:
  // its size goes back to the budget and its empty transfer folder is removed.
  void abandon(uint32_t id) TV_REQUIRES(mu);
  // Whether the session folder, and the transfer folder of id, still stand where they were made.
  [[nodiscard]] Status sessionInPlace() const TV_REQUIRES(mu);
  [[nodiscard]] Status transferInPlace(uint32_t id, const fs::Folder& folder) const TV_REQUIRES(mu);

  // Clipboard and offers (offers.cc).
  [[nodiscard]] Status clipboardRead(Response& response) TV_REQUIRES(mu);
  [[nodiscard]] Status offerFiles(const std::vector<std::string>& paths, Response& response) TV_REQUIRES(mu);
  [[nodiscard]] Status read(const Request& request, Response& response) TV_REQUIRES(mu);

  // The clipboard's image (clipboard_image.cc): written as one file into a folder of its own in
  // the session folder and offered as a local file; removed with the offers that end.
  [[nodiscard]] Status offerImage(std::string png, Response& response) TV_REQUIRES(mu);
  [[nodiscard]] Status removeImage() TV_REQUIRES(mu);
  // The picture a received file holds, by its first bytes; none for any other content.
  static std::optional<ClipboardPicture> pictureOf(const HeldFile& held);
  [[nodiscard]] Result<std::vector<std::string>> heldPaths(const std::vector<uint32_t>& ids) TV_REQUIRES(mu);
  // Whether the held file's name in its folder still names the very file that was committed.
  static bool holdsReceivedFile(const HeldFile& held);
  [[nodiscard]] Status clipboardWrite(const Request& request) TV_REQUIRES(mu);
  [[nodiscard]] Status dropUnreferenced(const std::vector<uint32_t>& ids) TV_REQUIRES(mu);
  [[nodiscard]] Status drag(const Request& request) TV_REQUIRES(mu);

  // Incoming transfers (transfers.cc).
  [[nodiscard]] Status begin(const Request& request) TV_REQUIRES(mu);
  [[nodiscard]] Status chunk(const Request& request) TV_REQUIRES(mu);
  [[nodiscard]] Status finish(const Request& request) TV_REQUIRES(mu);

  // Recordings (recordings.cc).
  [[nodiscard]] Result<std::string> beginRecording(uint32_t id, const std::string& name) TV_REQUIRES(mu);
  [[nodiscard]] Status writeRecording(const Request& request) TV_REQUIRES(mu);
  // Ends an open recording; path is set whenever the id was open, also when closing failed.
  [[nodiscard]] Status endRecording(uint32_t id, std::string& path) TV_REQUIRES(mu);

  // Held by Start, Handle and Close for their whole run; everything below is guarded by it.
  mutable Mutex mu;
  phase state TV_GUARDED_BY(mu) = phase::fresh;  // only a started host serves requests
  std::string dir TV_GUARDED_BY(mu);  // full path of the session folder; empty before start-up made it
  fs::Folder root TV_GUARDED_BY(mu);     // CacheRoot, held from start-up on
  fs::Folder session TV_GUARDED_BY(mu);  // dir, held (and locked as live) from the moment it was made
  std::string sessionName TV_GUARDED_BY(mu);  // the session folder's name in root
  files::Receiver receiver TV_GUARDED_BY(mu);  // writes the part files of the transfers in progress
  OfferTable local TV_GUARDED_BY(mu);  // the offers of the latest "clipboard-read"
  fs::Folder imageFolder TV_GUARDED_BY(mu);  // the folder of the offered clipboard image, while there is one
  // Incoming files: the transfers in progress and the finished files held, with their budget.
  TransferTable transfers TV_GUARDED_BY(mu);
  BlockBuffer blockBuffer TV_GUARDED_BY(mu);  // kept between incoming blocks, so that none costs a fresh allocation
  // Set once a "clipboard-write" or a "drag" accepted its files, and never cleared: the clipboard or
  // the drop target may refer to them by path, so the session folder outlives the host.
  bool retain TV_GUARDED_BY(mu) = false;
  // Set when start-up could not read the clipboard and so removed no stale folder; cleared by the
  // first "clipboard-read" that can read it. Why start-up could not is told at shut-down only if
  // no read could: under Wayland the start-up read regularly fails for a moment.
  bool staleLeft TV_GUARDED_BY(mu) = false;
  std::optional<Error> staleCause TV_GUARDED_BY(mu);
  std::map<uint32_t, recording> recordings TV_GUARDED_BY(mu);  // open recordings, by recording id
};

}  // namespace tv::connector
