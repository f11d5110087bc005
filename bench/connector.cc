// Throughput of the connector host on the bulk paths: incoming blocks into a part file, and
// offered files read in blocks to the response text. Files live in a temporary folder on the
// ordinary file system (TMPDIR or /tmp).
//
// BM_Transfer2GiB sends one whole 2 GiB file; run it alone to see the peak memory of a transfer:
//   /usr/bin/time -v bench_connector --benchmark_filter=BM_Transfer2GiB

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "base/base64.h"
#include "base/fs.h"
#include "base/path.h"
#include "connector/host.h"
#include "connector/wire_json.h"
#include "viewer/envelope.h"
#include "viewer/reply_script.h"

namespace {

using tv::connector::Host;
using tv::connector::Request;
using tv::connector::Response;

constexpr int64_t kBlock = 65536;
// Part files are started over at this size, so that a long run does not fill the disk.
constexpr int64_t kRotateBytes = int64_t{256} << 20;

std::string RandomBytes(size_t n) {
  std::mt19937_64 random(7);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

class NoClipboard : public tv::connector::Clipboard {
 public:
  tv::Result<std::vector<std::string>> ClipboardFiles() override { return files; }
  tv::Result<std::string> ClipboardText() override { return std::string(); }
  tv::Status SetClipboardFiles(const std::vector<std::string>&) override { return tv::Ok(); }
  std::vector<std::string> files;
};

class Scratch {
 public:
  Scratch() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/tv-bench-connector-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path = pattern;
  }
  ~Scratch() { (void)tv::fs::RemoveAll(path); }
  std::string path;
};

// A started host in its own scratch folder.
struct Bench {
  Bench() {
    clipboard = std::make_shared<NoClipboard>();
    host.Clipboard = clipboard;
    host.Drag = [](const std::vector<std::string>&) { return tv::Ok(); };
    host.CacheRoot = tv::path::Join({scratch.path, "cache"});
    if (!host.Start()) std::abort();
  }
  ~Bench() { host.Close(); }

  Response Do(Request r) { return host.Handle(r); }
  bool Begin(uint32_t id, int64_t size) {
    Request r;
    r.Cmd = "begin";
    r.ID = id;
    r.Name = "block.bin";
    r.Size = size;
    return Do(r).Error.empty();
  }
  void Cancel(uint32_t id) {
    Request r;
    r.Cmd = "cancel";
    r.ID = id;
    Do(r);
  }

  Scratch scratch;
  std::shared_ptr<NoClipboard> clipboard;
  Host host;
};

void BM_ChunkThroughHandle(benchmark::State& state) {
  Bench bench;
  Request chunk;
  chunk.Cmd = "chunk";
  chunk.ID = 1;
  chunk.Data = tv::base64::Encode(RandomBytes(kBlock));
  if (!bench.Begin(1, kRotateBytes)) state.SkipWithError("begin failed");
  for (auto _ : state) {
    if (chunk.Offset == kRotateBytes) {
      state.PauseTiming();
      bench.Cancel(1);
      bench.Begin(1, kRotateBytes);
      chunk.Offset = 0;
      state.ResumeTiming();
    }
    Response response = bench.host.Handle(chunk);
    if (!response.Error.empty()) {
      state.SkipWithError(response.Error.c_str());
      break;
    }
    chunk.Offset += kBlock;
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ChunkThroughHandle)->UseRealTime();

// A file written with write(2) alone, started anew (outside the timing) every kRotateBytes so that
// the floor measures the same file sizes as the chunk path.
class PlainFile {
 public:
  PlainFile(const Scratch& scratch, benchmark::State& state)
      : file_(tv::path::Join({scratch.path, "plain.bin"})), fd_(open()) {
    if (!fd_) state.SkipWithError("open failed");
  }

  bool Write(std::string_view block, benchmark::State& state) {
    if (written_ == kRotateBytes) {
      state.PauseTiming();
      fd_->Close(file_);
      ::unlink(file_.c_str());
      fd_ = open();
      written_ = 0;
      state.ResumeTiming();
    }
    if (!fd_ || !tv::fs::WriteAll(fd_->get(), block, file_)) return false;
    written_ += static_cast<int64_t>(block.size());
    return true;
  }

 private:
  tv::Result<tv::fs::UniqueFd> open() { return tv::fs::Open(file_, O_WRONLY | O_CREAT | O_TRUNC, 0600); }

  std::string file_;
  tv::Result<tv::fs::UniqueFd> fd_;
  int64_t written_ = 0;
};

// The floor: the same blocks written with write(2) alone, to the same file system.
void BM_PlainWrite(benchmark::State& state) {
  Scratch scratch;
  PlainFile plain(scratch, state);
  const std::string block = RandomBytes(kBlock);
  for (auto _ : state) {
    if (!plain.Write(block, state)) {
      state.SkipWithError("write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_PlainWrite)->UseRealTime();

// What a block costs at the least: its base64 decoded, then written with write(2). The gap between
// this and BM_ChunkThroughHandle is the host's own share.
void BM_DecodeAndPlainWrite(benchmark::State& state) {
  Scratch scratch;
  PlainFile plain(scratch, state);
  const std::string text = tv::base64::Encode(RandomBytes(kBlock));
  for (auto _ : state) {
    auto block = tv::base64::Decode(text);
    if (!block || !plain.Write(*block, state)) {
      state.SkipWithError("decode or write failed");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_DecodeAndPlainWrite)->UseRealTime();

// From the page's message text to the written block: decode, then Handle.
void BM_ChunkFromMessageText(benchmark::State& state) {
  Bench bench;
  // The offset is padded with blanks to a fixed width, so each message is patched in place.
  constexpr size_t kOffsetWidth = 12;
  std::string message = R"({"request":{"rid":4711,"cmd":"chunk","id":1,"offset":)";
  const size_t offsetAt = message.size();
  message += std::string(kOffsetWidth, ' ') + R"(,"data":")" + tv::base64::Encode(RandomBytes(kBlock)) + "\"}}";
  auto setOffset = [&](int64_t offset) {
    std::string digits = std::to_string(offset);
    message.replace(offsetAt, kOffsetWidth, std::string(kOffsetWidth - digits.size(), ' ') + digits);
  };
  int64_t offset = 0;
  setOffset(0);
  if (!bench.Begin(1, kRotateBytes)) state.SkipWithError("begin failed");
  for (auto _ : state) {
    if (offset == kRotateBytes) {
      state.PauseTiming();
      bench.Cancel(1);
      bench.Begin(1, kRotateBytes);
      offset = 0;
      setOffset(0);
      state.ResumeTiming();
    }
    auto envelope = tv::viewer::DecodeEnvelope(message);
    if (!envelope || !envelope->Request) {
      state.SkipWithError("message not decoded");
      break;
    }
    Response response = bench.host.Handle(*envelope->Request);
    if (!response.Error.empty()) {
      state.SkipWithError(response.Error.c_str());
      break;
    }
    offset += kBlock;
    setOffset(offset);  // twelve bytes patched in place
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ChunkFromMessageText)->UseRealTime();

constexpr int64_t kOfferedFileSize = int64_t{64} << 20;

// Offers a 64 MiB file of random bytes and gives the request that reads its first block.
Request OfferFileForReading(Bench& bench, benchmark::State& state) {
  const std::string file = tv::path::Join({bench.scratch.path, "offered.bin"});
  {
    auto fd = tv::fs::Open(file, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const std::string block = RandomBytes(kBlock);
    for (int64_t at = 0; fd && at < kOfferedFileSize; at += kBlock) (void)tv::fs::WriteAll(fd->get(), block, file);
  }
  bench.clipboard->files = {file};
  Request list;
  list.Cmd = "clipboard-read";
  if (bench.Do(list).Files.size() != 1) state.SkipWithError("offer failed");
  Request read;
  read.Cmd = "read";
  read.ID = 1;
  read.Length = kBlock;
  return read;
}

// An offered file read in blocks, each answer encoded to its JSON text.
void BM_ReadToResponseJson(benchmark::State& state) {
  Bench bench;
  Request read = OfferFileForReading(bench, state);
  size_t textBytes = 0;
  for (auto _ : state) {
    Response response = bench.host.Handle(read);
    std::string json = tv::connector::ResponseJson(response);
    if (response.Data.empty()) {
      state.SkipWithError("read failed");
      break;
    }
    textBytes += json.size();
    benchmark::DoNotOptimize(json);
    read.Offset = (read.Offset + kBlock) % kOfferedFileSize;
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
  state.counters["json_bytes_per_block"] = static_cast<double>(textBytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReadToResponseJson)->UseRealTime();

// The same reads, each answer made into the script that delivers it to the page.
void BM_ReadToReplyScript(benchmark::State& state) {
  Bench bench;
  Request read = OfferFileForReading(bench, state);
  for (auto _ : state) {
    Response response = bench.host.Handle(read);
    std::string script = tv::viewer::ReplyScript(response);
    if (response.Data.empty()) {
      state.SkipWithError("read failed");
      break;
    }
    benchmark::DoNotOptimize(script);
    read.Offset = (read.Offset + kBlock) % kOfferedFileSize;
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_ReadToReplyScript)->UseRealTime();

// One whole 2 GiB file through begin, 32,768 blocks and finish.
void BM_Transfer2GiB(benchmark::State& state) {
  constexpr int64_t kSize = int64_t{1} << 31;
  Bench bench;
  Request chunk;
  chunk.Cmd = "chunk";
  chunk.ID = 1;
  chunk.Data = tv::base64::Encode(RandomBytes(kBlock));
  Request finish;
  finish.Cmd = "finish";
  finish.ID = 1;
  for (auto _ : state) {
    if (!bench.Begin(chunk.ID, kSize)) {
      state.SkipWithError("begin failed");
      break;
    }
    for (chunk.Offset = 0; chunk.Offset < kSize; chunk.Offset += kBlock) {
      if (auto r = bench.host.Handle(chunk); !r.Error.empty()) {
        state.SkipWithError(r.Error.c_str());
        return;
      }
    }
    if (auto r = bench.Do(finish); !r.Error.empty()) {
      state.SkipWithError(r.Error.c_str());
      break;
    }
    // Frees the disk and the budget for a further round: an empty held file replaces this one
    // on the clipboard, which deletes it.
    state.PauseTiming();
    const uint32_t empty = chunk.ID + 1;
    bench.Begin(empty, 0);
    finish.ID = empty;
    bench.Do(finish);
    Request drop;
    drop.Cmd = "clipboard-write";
    drop.IDs = {empty};
    bench.Do(drop);
    finish.ID = chunk.ID = empty + 1;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Transfer2GiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
