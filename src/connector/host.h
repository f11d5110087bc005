#pragma once
// The connector host: serves the page's connector commands for one viewer session.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/fs.h"
#include "connector/clipboard.h"
#include "connector/records.h"
#include "files/receiver.h"

namespace tv::connector {

using DragFunc = std::function<Status(const std::vector<std::string>& paths)>;

// Limits of the host, shared with the tests.
inline constexpr int64_t kMaxHeldBytes = int64_t{1} << 31;       // budget of transfers and held files
inline constexpr size_t kMaxHeldFiles = 64;                       // transfers in progress plus held files
inline constexpr int64_t kMaxOfferSize = int64_t{1} << 31;       // one offered local file
inline constexpr size_t kMaxClipboardFiles = 32;                  // "clipboard-read", and ids of a selection
inline constexpr size_t kMaxClipboardText = 512 * 1024;           // bytes of UTF-8
inline constexpr int64_t kMaxBlock = 65536;                       // decoded bytes of one block or read
inline constexpr size_t kMaxEncodedBlock = 87384;                 // base64 characters of kMaxBlock
inline constexpr size_t kMaxOpenRecordings = 4;
inline constexpr int kRecordingNameAttempts = 100;
inline constexpr int64_t kMaxRecordingSize = int64_t{1} << 33;   // 8 GiB per recording file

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
  [[nodiscard]] Status Start();
  Response Handle(const Request& request);
  void Close();

  // The session folder, for tests and the shell; empty before Start.
  std::string SessionDir() const;

 private:
  // Reaches into the state for tests that would otherwise need gigabytes of writes.
  friend class HostPeer;

  struct recording {
    fs::UniqueFd file;
    std::string path;
    int64_t size = 0;
  };

  // The folder of one transfer, in progress or held, and once held the file in it.
  struct transferFolder {
    fs::Folder folder;
    std::string file;  // the finished file's name; empty while the transfer runs
    // The finished file as it was committed, so that a stand-in is not taken for it. Kept open so
    // that its inode number cannot pass to a new file while the host holds it.
    fs::UniqueFd pin;
    dev_t dev = 0;
    ino_t ino = 0;
  };

  enum class phase { fresh, started, failed, closed };

  [[nodiscard]] Status handle(const Request& request, Response& response);

  // Lifecycle (cache.cc).
  [[nodiscard]] Status init();
  [[nodiscard]] Status cleanCache();
  // Whether the session folder at folder holds one of the clipboard's paths.
  static bool inUse(const std::string& folder, const std::vector<std::string>& clipboardPaths);
  // Whether the folder at name of root is the live session folder of a running host.
  [[nodiscard]] Result<bool> isLive(const std::string& name);
  [[nodiscard]] Status makeSessionDir();
  void close();
  void cancel(uint32_t id);
  // Whether the session folder, and the transfer folder of id, still stand where they were made.
  [[nodiscard]] Status sessionInPlace() const;
  [[nodiscard]] Status transferInPlace(uint32_t id) const;

  // Clipboard and offers (offers.cc).
  [[nodiscard]] Status clipboardRead(Response& response);
  [[nodiscard]] Status offerFiles(const std::vector<std::string>& paths, Response& response);
  [[nodiscard]] Status read(const Request& request, Response& response);
  [[nodiscard]] Result<std::vector<std::string>> heldPaths(const std::vector<uint32_t>& ids);
  // Whether the held file's name in its folder still names the very file that was committed.
  static bool holdsReceivedFile(const transferFolder& held);
  [[nodiscard]] Status clipboardWrite(const Request& request);
  [[nodiscard]] Status dropUnreferenced(const std::vector<uint32_t>& ids);
  [[nodiscard]] Status drag(const Request& request);

  // Incoming transfers (transfers.cc).
  [[nodiscard]] Status begin(const Request& request);
  [[nodiscard]] Status chunk(const Request& request);
  [[nodiscard]] Status finish(const Request& request);

  // Recordings (recordings.cc).
  [[nodiscard]] Result<std::string> beginRecording(uint32_t id, const std::string& name);
  [[nodiscard]] Status writeRecording(const Request& request);
  // Ends an open recording; path is set whenever the id was open, also when closing failed.
  [[nodiscard]] Status endRecording(uint32_t id, std::string& path);

  mutable std::mutex mu;
  phase state = phase::fresh;
  std::string dir;
  fs::Folder root;     // CacheRoot, held from start-up on
  fs::Folder session;  // dir, held (and locked as live) from the moment it was made
  std::string sessionName;
  fs::Folder receiveDir;
  std::map<uint32_t, transferFolder> folders;  // transfers in progress and held files
  std::unique_ptr<files::Receiver> receiver;
  std::map<uint32_t, fs::UniqueFd> local;
  std::map<uint32_t, std::string> localPaths;  // the path each offer was opened from, for error texts
  std::string blockBuffer;  // kept between incoming blocks, so that none costs a fresh allocation
  std::map<uint32_t, int64_t> localSizes;      // the size each offer was made with
  std::map<uint32_t, std::string> remote;
  std::map<uint32_t, int64_t> sizes;
  std::map<uint32_t, bool> dragged;
  std::map<uint32_t, int64_t> pending;
  std::map<uint32_t, int64_t> offsets;
  uint32_t next = 0;
  int64_t bytes = 0;
  bool retain = false;
  std::unique_ptr<std::map<uint32_t, recording>> recordings;
};

}  // namespace tv::connector
