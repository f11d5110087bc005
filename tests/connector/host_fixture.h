/*
 * Gives the connector tests a running Host whose surroundings they control: a temporary cache and
 * recording root, a clipboard in memory and a drag handler that records its calls. SetUp wires
 * these and starts the host, the helpers build requests and pass them to Handle, and TearDown
 * closes it. Most helpers return just the error text, where an empty string means success.
 * HostPeer reads or changes the host's internal counts where commands alone do not show them.
 */
#pragma once
// A started host on a temporary cache and recording folder, with small helpers to send commands.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/fs.h"
#include "base/path.h"
#include "connector/host.h"
#include "support/files.h"
#include "support/memory_clipboard.h"
#include "support/temp_dir.h"

namespace tv::connector {

// Each method holds host.mu while it touches the host's state. The recording methods use at(),
// which throws std::out_of_range for an id with no open recording.
class HostPeer {
 public:
  // Changes only the stored size, not the file, so the count and the bytes on disk differ
  // afterwards.
  static void SetRecordingSize(Host& host, uint32_t id, int64_t size) {
    MutexLock lock(host.mu);
    host.recordings.at(id).size = size;
  }
  static int64_t RecordingSize(Host& host, uint32_t id) {
    MutexLock lock(host.mu);
    return host.recordings.at(id).size;
  }
  static int64_t Bytes(Host& host) {
    MutexLock lock(host.mu);
    return host.transfers.Bytes();
  }
};

namespace testing_support {

// Bytes of the given length that are not all alike, so that misplaced blocks show.
inline std::string Pattern(size_t n, unsigned seed = 1) {
  std::string out(n, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (auto& c : out) {
    // The multiplication wraps modulo 2^32. The low bits of such a generator repeat after a few
    // steps, so the byte is taken from the top eight.
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return out;
}

// RID is 1 unless the caller changes it; expected responses in the tests rely on that.
inline Request Cmd(std::string cmd, uint32_t id = 0) {
  Request r;
  r.RID = 1;
  r.Cmd = std::move(cmd);
  r.ID = id;
  return r;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clipboard = std::make_shared<test::MemoryClipboard>();
    host.Clipboard = clipboard;
    // The paths are recorded before the error is returned, so a test can see what a failed drag
    // was given.
    host.Drag = [this](const std::vector<std::string>& paths) -> Status {
      drags.push_back(paths);
      if (!dragError.empty()) return Fail(dragError);
      return Ok();
    };
    host.CacheRoot = tmp / "cache";
    host.RecordRoot = tmp / "Movies";
    // Start comes after the clipboard, drag handler and roots are in place. If it fails, the test
    // body does not run and dir stays empty.
    auto started = host.Start();
    ASSERT_TRUE(started) << started.error().text();
    dir = host.SessionDir();
  }
  // A test may already have called Close itself; closing again does nothing.
  void TearDown() override { host.Close(); }

  Response Do(const Request& request) { return host.Handle(request); }
  std::string ErrorOf(const Request& request) { return host.Handle(request).Error; }

  std::string Begin(uint32_t id, std::string name, int64_t size) {
    Request r = Cmd("begin", id);
    r.Name = std::move(name);
    r.Size = size;
    return ErrorOf(r);
  }
  std::string ChunkText(uint32_t id, int64_t offset, std::string data) {
    Request r = Cmd("chunk", id);
    r.Offset = offset;
    r.Data = std::move(data);
    return ErrorOf(r);
  }
  std::string Chunk(uint32_t id, int64_t offset, std::string_view bytes) {
    return ChunkText(id, offset, base64::Encode(bytes));
  }
  std::string Finish(uint32_t id) { return ErrorOf(Cmd("finish", id)); }
  std::string Cancel(uint32_t id) { return ErrorOf(Cmd("cancel", id)); }

  // A whole transfer in blocks of at most 64 KiB; the error of the first failing step.
  std::string Send(uint32_t id, std::string name, std::string_view content) {
    if (auto e = Begin(id, std::move(name), static_cast<int64_t>(content.size())); !e.empty()) return e;
    // Empty content sends no chunk at all: begin with size 0 is followed directly by finish.
    for (size_t at = 0; at < content.size(); at += 65536) {
      if (auto e = Chunk(id, static_cast<int64_t>(at), content.substr(at, 65536)); !e.empty()) return e;
    }
    return Finish(id);
  }

  // Whether the budget has room for size more bytes right now (probes with a transfer it cancels).
  bool CanReserve(int64_t size) {
    // A test that uses CanReserve must not use this id for a transfer of its own.
    constexpr uint32_t kProbe = 4000000000u;
    bool ok = Begin(kProbe, "probe", size).empty();
    Cancel(kProbe);
    return ok;
  }

  std::string IdsCmdError(const std::string& cmd, std::vector<uint32_t> ids) {
    Request r = Cmd(cmd);
    r.IDs = std::move(ids);
    return ErrorOf(r);
  }

  std::string Path(uint32_t id, const std::string& name) const { return path::Join({dir, std::to_string(id), name}); }

  // Declared before host, so the temporary folder is destroyed after it.
  test::TempDir tmp;
  std::shared_ptr<test::MemoryClipboard> clipboard;
  Host host;
  std::vector<std::vector<std::string>> drags;
  std::string dragError;
  std::string dir;
};

}  // namespace testing_support
}  // namespace tv::connector
