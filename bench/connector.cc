// Throughput of the connector host on the bulk paths, each beside the plain system call it is
// measured against, so that every ratio comes from one run of this one program:
//
//   incoming blocks   BM_ChunkThroughHandle, BM_ChunkFromMessageText   floor BM_PlainWrite
//                     (bound: BM_DecodeAndPlainWrite, the decode and the write alone)
//   offered files     BM_ReadToResponseJson, BM_ReadToReplyScript      floor BM_PlainPread
//                     (bound: BM_RatioPreadAndEncodeToPlainPread, the pread and the encode alone)
//   whole transfers   BM_TransferWithFinish                            floors BM_PlainWriteRename,
//                                                                             BM_PlainWriteFsync
//
// The BM_Ratio* benchmarks interleave a path and its floor round by round and report the median of
// the per-round ratios (x_floor: the path's rate as a share of the floor's), which holds up on a
// busy machine where two separate runs would not.
//
// Units: Google Benchmark's G/s and M/s are GiB/s and MiB/s (2^30 and 2^20 bytes per second); the
// *_GiBps counters are GiB/s too. Bytes are those of the blocks (64 KiB each), not of the texts.
//
// Writes go to the page cache: none of the block benchmarks waits for the disk. Only the floor
// BM_PlainWriteFsync and, once "finish" syncs the file before it renames it, BM_TransferWithFinish
// include a sync; BM_PlainWriteRename is the same floor without it. Files live in a temporary folder
// on the ordinary file system (TMPDIR or /tmp); reads come from the page cache.
//
// BM_Transfer2GiB sends one whole 2 GiB file; run it alone to see the peak memory of a transfer:
//   /usr/bin/time -v bench_connector --benchmark_filter=BM_Transfer2GiB

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/base64.h"
#include "base/fs.h"
#include "connector/host.h"
#include "connector/wire_json.h"
#include "support/memory_clipboard.h"
#include "support/temp_dir.h"
#include "support/waiting_shell.h"
#include "viewer/app.h"
#include "viewer/envelope.h"
#include "viewer/reply_script.h"

namespace {

using tv::connector::Host;
using tv::connector::Request;
using tv::connector::Response;

constexpr int64_t kBlock = 65536;
// Part files are started over at this size, so that a long run does not fill the disk.
constexpr int64_t kRotateBytes = int64_t{256} << 20;

std::string RandomBytes(size_t n, uint64_t seed = 7) {
  std::mt19937_64 random(seed);
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n; i += 8) {
    const uint64_t word = random();
    std::memcpy(bytes.data() + i, &word, std::min<size_t>(8, n - i));
  }
  return bytes;
}

// A temporary folder on the ordinary file system.
class Scratch : public tv::test::TempDir {
 public:
  Scratch() : TempDir("tv-bench-connector") {}
};

// A folder for a viewer whose worker never ends: it stays while the program runs and is removed
// when the program ends.
Scratch& ScratchUntilTheEnd() {
  static std::vector<std::unique_ptr<Scratch>> folders;
  return *folders.emplace_back(std::make_unique<Scratch>());
}

// A started host in its own scratch folder.
struct Bench {
  Bench() {
    clipboard = std::make_shared<tv::test::MemoryClipboard>();
    host.Clipboard = clipboard;
    host.Drag = [](const std::vector<std::string>&) { return tv::Ok(); };
    host.CacheRoot = scratch / "cache";
    if (!host.Start()) std::abort();
  }
  ~Bench() { host.Close(); }

  Response Do(const Request& r) { return host.Handle(r); }
  bool Begin(uint32_t id, int64_t size) {
    Request r;
    r.Cmd = "begin";
    r.ID = id;
    r.Name = "block.bin";
    r.Size = size;
    return Do(r).Error.empty();
  }
  bool Finish(uint32_t id) {
    Request r;
    r.Cmd = "finish";
    r.ID = id;
    return Do(r).Error.empty();
  }
  void Cancel(uint32_t id) {
    Request r;
    r.Cmd = "cancel";
    r.ID = id;
    Do(r);
  }
  // Deletes the held file of transfer id and frees its budget: an empty held file under spare
  // replaces it on the clipboard, which deletes the other.
  void DropHeld(uint32_t spare) {
    Begin(spare, 0);
    Finish(spare);
    Request drop;
    drop.Cmd = "clipboard-write";
    drop.IDs = {spare};
    Do(drop);
  }

  Scratch scratch;
  std::shared_ptr<tv::test::MemoryClipboard> clipboard;
  Host host;
};

// Each step below does the work of one 64 KiB block. Due tells when the file must be started over,
// which Rotate does outside the measured time.

// A block as a decoded request, through Handle.
class ChunkRequestStep {
 public:
  explicit ChunkRequestStep(Bench& bench) : bench_(bench) {
    chunk_.Cmd = "chunk";
    chunk_.ID = 1;
    chunk_.Data = tv::base64::Encode(RandomBytes(kBlock));
    ok_ = bench_.Begin(1, kRotateBytes);
  }
  bool Due() const { return chunk_.Offset == kRotateBytes; }
  void Rotate() {
    bench_.Cancel(1);
    ok_ = bench_.Begin(1, kRotateBytes);
    chunk_.Offset = 0;
  }
  bool Step() {
    Response response = bench_.host.Handle(chunk_);
    if (!ok_ || !response.Error.empty()) return Failed(ok_ ? response.Error : "begin failed");
    chunk_.Offset += kBlock;
    return true;
  }
  std::string error;

 private:
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  Bench& bench_;
  Request chunk_;
  bool ok_ = false;
};

// The page's "chunk" message for transfer 1, one random block as its data. It is patched in place
// for each block and so keeps its length; as a page sends no blanks, neither does it: the request
// id (whose value no answer here depends on) takes up as many digits as the offset leaves of ten.
class ChunkMessage {
 public:
  ChunkMessage() {
    text_ = R"({"request":{"rid":)";
    fieldsAt_ = text_.size();
    text_ += std::string(kFieldsWidth, ' ') + R"(,"data":")" + tv::base64::Encode(RandomBytes(kBlock)) + "\"}}";
    SetOffset(0);
  }
  // Offsets below 10^9, as every part file's are here.
  void SetOffset(int64_t offset) {
    char digits[kDigits];
    const size_t length = static_cast<size_t>(std::to_chars(digits, digits + kDigits, offset).ptr - digits);
    char* field = text_.data() + fieldsAt_;
    *field++ = '1';
    std::memset(field, '0', kDigits - 1 - length);
    field += kDigits - 1 - length;
    std::memcpy(field, kBetween.data(), kBetween.size());
    std::memcpy(field + kBetween.size(), digits, length);
  }
  const std::string& text() const { return text_; }

 private:
  static constexpr size_t kDigits = 10;  // of the request id and the offset together
  static constexpr std::string_view kBetween = R"(,"cmd":"chunk","id":1,"offset":)";
  static constexpr size_t kFieldsWidth = kDigits + kBetween.size();
  std::string text_;
  size_t fieldsAt_ = 0;
};

// A block from the page's message text to the written block: decode, then Handle.
class ChunkTextStep {
 public:
  explicit ChunkTextStep(Bench& bench) : bench_(bench) { ok_ = bench_.Begin(1, kRotateBytes); }
  bool Due() const { return offset_ == kRotateBytes; }
  void Rotate() {
    bench_.Cancel(1);
    ok_ = bench_.Begin(1, kRotateBytes);
    SetOffset(0);
  }
  bool Step() {
    if (!ok_) return Failed("begin failed");
    // The block's buffer is lent to the next message's decode, as the viewer does.
    auto envelope = tv::viewer::DecodeEnvelope(message_.text(), std::move(spareBlock_));
    if (!envelope || !envelope->Request) return Failed("message not decoded");
    Response response = bench_.host.Handle(*envelope->Request);
    if (!response.Error.empty()) return Failed(response.Error);
    spareBlock_ = std::move(envelope->Request->Block);
    SetOffset(offset_ + kBlock);
    return true;
  }
  std::string error;

 private:
  void SetOffset(int64_t offset) {
    offset_ = offset;
    message_.SetOffset(offset);
  }
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  Bench& bench_;
  ChunkMessage message_;
  tv::BlockBuffer spareBlock_;
  int64_t offset_ = 0;
  bool ok_ = false;
};

// The floor of the block paths: the same blocks written with write(2) alone, to a file on the same
// file system that is started anew every kRotateBytes, as the part files are.
class PlainWriteStep {
 public:
  PlainWriteStep(const Scratch& scratch, bool decode) : file_(scratch / "plain.bin"), fd_(open()), decode_(decode) {
    block_ = RandomBytes(kBlock);
    text_ = tv::base64::Encode(block_);
  }
  bool Due() const { return written_ == kRotateBytes; }
  void Rotate() {
    if (fd_) (void)fd_->Close(file_);
    ::unlink(file_.c_str());
    fd_ = open();
    written_ = 0;
  }
  bool Step() {
    if (!fd_) return Failed("open failed");
    std::string_view block = block_;
    if (decode_) {
      if (!tv::base64::DecodeTo(text_, decoded_)) return Failed("decode failed");
      block = decoded_;
    }
    if (!tv::fs::WriteAll(fd_->get(), block, file_)) return Failed("write failed");
    written_ += static_cast<int64_t>(block.size());
    return true;
  }
  std::string error;

 private:
  tv::Result<tv::fs::UniqueFd> open() { return tv::fs::Open(file_, O_WRONLY | O_CREAT | O_TRUNC, 0600); }
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  std::string file_;
  tv::Result<tv::fs::UniqueFd> fd_;
  bool decode_;
  // The floor's block lies where the viewer's lie, at a page's start: the kernel's copy of a block
  // is faster or slower by where in its page the block lies.
  tv::BlockBuffer block_;
  std::string text_;
  tv::BlockBuffer decoded_;  // kept, as the host keeps its block buffer
  int64_t written_ = 0;
};

constexpr int64_t kOfferedFileSize = int64_t{64} << 20;
constexpr size_t kOfferedBlocks = static_cast<size_t>(kOfferedFileSize / kBlock);

// A 64 MiB file of random bytes, every block different, so that an answer that carried an earlier
// block's bytes would be caught. Heads holds the base64 of each block's first six bytes.
struct OfferedFile {
  explicit OfferedFile(const Scratch& scratch) : path(scratch / "offered.bin") {
    const std::string content = RandomBytes(static_cast<size_t>(kOfferedFileSize), 11);
    auto fd = tv::fs::Open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ok = fd && tv::fs::WriteAll(fd->get(), content, path) && fd->Close(path);
    for (size_t i = 0; i < kOfferedBlocks; ++i) {
      heads.push_back(tv::base64::Encode(std::string_view(content).substr(i * kBlock, 6)));
      firstBytes.push_back(content.substr(i * kBlock, 6));
    }
  }
  std::string path;
  bool ok = false;
  std::vector<std::string> heads;
  std::vector<std::string> firstBytes;
};

// An offered file read in blocks, in order, each answer made into its JSON text (script false) or
// into the script that delivers it to the page (script true).
class ReadStep {
 public:
  ReadStep(Bench& bench, const OfferedFile& file, bool script) : bench_(bench), file_(file), script_(script) {
    bench_.clipboard->files = {file_.path};
    Request list;
    list.Cmd = "clipboard-read";
    ok_ = file_.ok && bench_.Do(list).Files.size() == 1;
    read_.Cmd = "read";
    read_.ID = 1;
    read_.Length = kBlock;
    const std::string head = R"({"rid":0,"data":")";
    dataAt_ = (script_ ? tv::viewer::kReplyPrefix.size() : 0) + head.size();
  }
  bool Due() const { return false; }
  void Rotate() {}
  bool Step() {
    if (!ok_) return Failed("offer failed");
    // The block's buffer and the text's are kept from one read to the next, as the viewer keeps them.
    Response response = bench_.host.Handle(read_, std::move(room_));
    if (script_) {
      tv::viewer::ReplyScriptInto(tv::viewer::kReplyPrefix, response, text_);
    } else {
      text_.clear();
      tv::connector::AppendResponseJson(response, text_);
    }
    room_ = std::move(response.Block);
    const size_t block = static_cast<size_t>(read_.Offset / kBlock);
    if (text_.size() < dataAt_ + 8 || text_.compare(dataAt_, 8, file_.heads[block]) != 0) {
      return Failed("read failed or answered another block");
    }
    textBytes += text_.size();
    read_.Offset = (read_.Offset + kBlock) % kOfferedFileSize;
    return true;
  }
  std::string error;
  size_t textBytes = 0;

 private:
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  Bench& bench_;
  const OfferedFile& file_;
  bool script_;
  Request read_;
  size_t dataAt_ = 0;
  bool ok_ = false;
  tv::BlockBuffer room_;
  std::string text_;
};

// The floor of the read paths: blocks of the same file with pread(2) alone; with encode, each
// block's base64 is made too, into one reused text. Beside a path on the same file it starts half
// the file away, so that neither reads the blocks the other has just brought into the processor's
// cache (nor does one of two files, laid out differently in memory, read faster than the other).
class PlainPreadStep {
 public:
  PlainPreadStep(const OfferedFile& file, bool encode, int64_t offset = 0)
      : file_(file), buffer_(kBlock, '\0'), encode_(encode), offset_(offset) {
    if (auto fd = tv::fs::Open(file_.path, O_RDONLY); fd) fd_ = std::move(*fd);
  }
  bool Due() const { return false; }
  void Rotate() {}
  bool Step() {
    const ssize_t got = ::pread(fd_.get(), buffer_.data(), kBlock, offset_);
    const size_t block = static_cast<size_t>(offset_ / kBlock);
    if (got != kBlock || buffer_.compare(0, 6, file_.firstBytes[block]) != 0) {
      error = "pread failed";
      return false;
    }
    if (encode_) {
      text_.clear();
      tv::base64::EncodeTo(buffer_, text_);
      benchmark::DoNotOptimize(text_.data());
    }
    offset_ = (offset_ + kBlock) % kOfferedFileSize;
    return true;
  }
  std::string error;

 private:
  const OfferedFile& file_;
  tv::fs::UniqueFd fd_;
  tv::BlockBuffer buffer_;  // at a page's start, as the viewer's
  bool encode_;
  std::string text_;
  int64_t offset_;
};

constexpr int64_t kHalfOfferedFile = kOfferedFileSize / 2;

template <class Step>
void RunBlocks(benchmark::State& state, Step& step) {
  for (auto _ : state) {
    if (step.Due()) {
      state.PauseTiming();
      step.Rotate();
      state.ResumeTiming();
    }
    if (!step.Step()) {
      state.SkipWithError(step.error.c_str());
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * kBlock);
}

void BM_ChunkThroughHandle(benchmark::State& state) {
  Bench bench;
  ChunkRequestStep step(bench);
  RunBlocks(state, step);
}
BENCHMARK(BM_ChunkThroughHandle)->UseRealTime();

void BM_PlainWrite(benchmark::State& state) {
  Scratch scratch;
  PlainWriteStep step(scratch, false);
  RunBlocks(state, step);
}
BENCHMARK(BM_PlainWrite)->UseRealTime();

// What a block costs at the least: its base64 decoded, then written with write(2). The gap between
// this and BM_ChunkThroughHandle is the host's own share.
void BM_DecodeAndPlainWrite(benchmark::State& state) {
  Scratch scratch;
  PlainWriteStep step(scratch, true);
  RunBlocks(state, step);
}
BENCHMARK(BM_DecodeAndPlainWrite)->UseRealTime();

void BM_ChunkFromMessageText(benchmark::State& state) {
  Bench bench;
  ChunkTextStep step(bench);
  RunBlocks(state, step);
}
BENCHMARK(BM_ChunkFromMessageText)->UseRealTime();

void BM_PlainPread(benchmark::State& state) {
  Scratch scratch;
  OfferedFile file(scratch);
  PlainPreadStep step(file, false);
  RunBlocks(state, step);
}
BENCHMARK(BM_PlainPread)->UseRealTime();

void BM_ReadToResponseJson(benchmark::State& state) {
  Bench bench;
  OfferedFile file(bench.scratch);
  ReadStep step(bench, file, false);
  RunBlocks(state, step);
  state.counters["json_bytes_per_block"] =
      static_cast<double>(step.textBytes) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_ReadToResponseJson)->UseRealTime();

void BM_ReadToReplyScript(benchmark::State& state) {
  Bench bench;
  OfferedFile file(bench.scratch);
  ReadStep step(bench, file, true);
  RunBlocks(state, step);
}
BENCHMARK(BM_ReadToReplyScript)->UseRealTime();

// One round: kRoundBlocks blocks of the path and as many of its floor, the order swapped every
// round. Each block is timed alone, so rotations stay outside.
constexpr int kRoundBlocks = 32;

template <class Step>
bool TimeBlocks(Step& step, double& seconds) {
  using Clock = std::chrono::steady_clock;
  seconds = 0;
  for (int i = 0; i < kRoundBlocks; ++i) {
    if (step.Due()) step.Rotate();
    const auto start = Clock::now();
    if (!step.Step()) return false;
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  return true;
}

template <class Path, class Floor>
void RunRatio(benchmark::State& state, Path& path, Floor& floor) {
  std::vector<double> ratios;
  double pathSeconds = 0;
  double floorSeconds = 0;
  bool pathFirst = true;
  for (auto _ : state) {
    double p = 0;
    double f = 0;
    const bool ok =
        pathFirst ? TimeBlocks(path, p) && TimeBlocks(floor, f) : TimeBlocks(floor, f) && TimeBlocks(path, p);
    if (!ok) {
      state.SkipWithError(!path.error.empty() ? path.error.c_str() : floor.error.c_str());
      return;
    }
    pathFirst = !pathFirst;
    ratios.push_back(f / p);
    pathSeconds += p;
    floorSeconds += f;
    state.SetIterationTime(p + f);
  }
  std::sort(ratios.begin(), ratios.end());
  const double bytes = static_cast<double>(state.iterations()) * kRoundBlocks * kBlock;
  constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;
  state.counters["x_floor"] = ratios[ratios.size() / 2];
  state.counters["x_floor_p10"] = ratios[ratios.size() / 10];
  state.counters["path_GiBps"] = bytes / pathSeconds / kGiB;
  state.counters["floor_GiBps"] = bytes / floorSeconds / kGiB;
}

// Target: x_floor >= 0.85.
void BM_RatioChunkFromMessageTextToPlainWrite(benchmark::State& state) {
  Bench bench;
  ChunkTextStep path(bench);
  PlainWriteStep floor(bench.scratch, false);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioChunkFromMessageTextToPlainWrite)->UseManualTime()->MinTime(2);

void BM_RatioChunkThroughHandleToPlainWrite(benchmark::State& state) {
  Bench bench;
  ChunkRequestStep path(bench);
  PlainWriteStep floor(bench.scratch, false);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioChunkThroughHandleToPlainWrite)->UseManualTime()->MinTime(2);

// What no decode-then-write can beat: the block's base64 decoded, then written with write(2) alone,
// against the plain write. The chunk paths above can come close to this, not past it.
void BM_RatioDecodeAndPlainWriteToPlainWrite(benchmark::State& state) {
  Scratch scratch;
  PlainWriteStep path(scratch, true);
  Scratch other;
  PlainWriteStep floor(other, false);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioDecodeAndPlainWriteToPlainWrite)->UseManualTime()->MinTime(2);

// Target: x_floor >= 0.7.
void BM_RatioReadToReplyScriptToPlainPread(benchmark::State& state) {
  Bench bench;
  OfferedFile file(bench.scratch);
  ReadStep path(bench, file, true);
  PlainPreadStep floor(file, false, kHalfOfferedFile);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioReadToReplyScriptToPlainPread)->UseManualTime()->MinTime(2);

// What no read-then-encode can beat: pread(2) and the block's base64 alone, against the pread.
void BM_RatioPreadAndEncodeToPlainPread(benchmark::State& state) {
  Scratch scratch;
  OfferedFile file(scratch);
  PlainPreadStep path(file, true);
  PlainPreadStep floor(file, false, kHalfOfferedFile);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioPreadAndEncodeToPlainPread)->UseManualTime()->MinTime(2);

// A shell for the viewer's own roads below: it keeps the first wrong answer (as Wrong judges them)
// and runs the posted drains until every message sent is answered, as the main thread's run loop
// would.
class RoadShell : public tv::test::WaitingShell {
 public:
  void EvaluateScript(const std::string& script) override {
    WaitingShell::EvaluateScript(script);
    if (failure.empty()) failure = Wrong(script);
  }
  void answerUntil(tv::viewer::App& app, int64_t count) {
    while (scripts < count) {
      waitForPost();
      app.drain();
    }
  }
  std::string failure;

 protected:
  // What is wrong with an answer; empty when nothing is.
  virtual std::string Wrong(const std::string& script) const = 0;
};

// The viewer with its worker on a host in home, driven from this thread as its main thread: up to
// kInFlight messages are on their way before this thread waits for their answers. The worker never
// ends, so a road lives as long as the program.
class ViewerRoad {
 public:
  static constexpr int kInFlight = 8;

  ViewerRoad(RoadShell& shell, const Scratch& home, std::shared_ptr<tv::test::MemoryClipboard> clipboard)
      : shell_(shell), app_(std::make_unique<tv::viewer::App>(shell, "")) {
    ok_ = app_->createHost(std::move(clipboard), home / ".cache").has_value();
    if (ok_) app_->startWorker();
  }
  bool ok() const { return ok_; }
  const std::string& failure() const { return shell_.failure; }
  // One of the messages on their way; when kInFlight are, waits for all their answers.
  void sendOnItsWay(const std::string& text) {
    send(text);
    if (++inFlight_ == kInFlight) settle();
  }
  // A message answered before the next is sent.
  void sendAndSettle(const std::string& text) {
    send(text);
    settle();
  }

 private:
  void send(const std::string& text) {
    app_->message(text);
    ++sent_;
  }
  void settle() {
    shell_.answerUntil(*app_, sent_);
    inFlight_ = 0;
    if (!shell_.failure.empty()) ok_ = false;
  }
  RoadShell& shell_;
  std::unique_ptr<tv::viewer::App> app_;
  int64_t sent_ = 0;
  int inFlight_ = 0;  // messages sent since the last settle; rounds and part files hold whole batches
  bool ok_ = false;
};

// The viewer's own road for a block: the page's message text into App::message on this thread (the
// main thread's part: decoding the envelope and its data), the request queue, the worker's Handle,
// and the reply back through drain. The two threads overlap as they do in the viewer, and every
// round of the ratio ends with all blocks on their way answered, so no write runs into the floor's
// time. A wrong answer is kept, whichever of the blocks on their way it belongs to.
class ChunkShell : public RoadShell {
 protected:
  std::string Wrong(const std::string& script) const override {
    return script.find("\"error\"") != std::string::npos ? script : std::string();
  }
};

class ChunkThroughAppStep {
 public:
  ChunkThroughAppStep() {
    if (road_.ok()) begin();
  }
  bool Due() const { return offset_ == kRotateBytes; }
  void Rotate() {
    road_.sendAndSettle(R"({"request":{"rid":3,"cmd":"cancel","id":1}})");
    begin();
  }
  bool Step() {
    if (!road_.ok()) return Failed(road_.failure().empty() ? "viewer not started" : road_.failure());
    chunk_.SetOffset(offset_);
    road_.sendOnItsWay(chunk_.text());
    offset_ += kBlock;
    return road_.ok() ? true : Failed(road_.failure());
  }
  std::string error;

 private:
  void begin() {
    road_.sendAndSettle(R"({"request":{"rid":2,"cmd":"begin","id":1,"name":"block.bin","size":)" +
                        std::to_string(kRotateBytes) + "}}");
    offset_ = 0;
  }
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  ChunkShell& shell_ = *new ChunkShell;
  ViewerRoad& road_ = *new ViewerRoad(shell_, ScratchUntilTheEnd(), std::make_shared<tv::test::MemoryClipboard>());
  ChunkMessage chunk_;
  int64_t offset_ = 0;
};

// The viewer's throughput from message text to written block: main thread and worker together.
void BM_RatioChunkThroughViewerToPlainWrite(benchmark::State& state) {
  ChunkThroughAppStep path;
  Scratch scratch;
  PlainWriteStep floor(scratch, false);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioChunkThroughViewerToPlainWrite)->UseManualTime()->MinTime(2);

// The viewer's own road for an offered file's blocks: the page's "read" into App::message on this
// thread, the worker's Handle and pread, and the reply script made and evaluated here in drain. As
// for the chunks, every round ends with all reads on their way answered. Each answer must carry its
// own block: its request id is the block's number.
class ReadShell : public RoadShell {
 public:
  explicit ReadShell(const OfferedFile& file) : file_(file) {}

 protected:
  std::string Wrong(const std::string& script) const override {
    if (script.find("\"data\"") == std::string::npos) {
      return script.find("\"files\"") == std::string::npos ? script.substr(0, 200) : std::string();
    }
    const size_t block =
        static_cast<size_t>(std::strtoul(script.c_str() + tv::viewer::kReplyPrefix.size() + 7, nullptr, 10));
    const std::string head = std::string(tv::viewer::kReplyPrefix) + R"({"rid":)" + std::to_string(block) +
                             R"(,"data":")" + (block < file_.heads.size() ? file_.heads[block] : "?");
    return script.compare(0, head.size(), head) != 0 ? "answered another block: " + script.substr(0, 200)
                                                     : std::string();
  }

 private:
  const OfferedFile& file_;
};

class ReadThroughAppStep {
 public:
  ReadThroughAppStep() {
    if (file_.ok && road_.ok()) road_.sendAndSettle(R"({"request":{"rid":1,"cmd":"clipboard-read"}})");
  }
  bool Due() const { return false; }
  void Rotate() {}
  const OfferedFile& file() const { return file_; }
  bool Step() {
    if (!file_.ok || !road_.ok()) return Failed(road_.failure().empty() ? "viewer not started" : road_.failure());
    road_.sendOnItsWay(R"({"request":{"rid":)" + std::to_string(block_) + R"(,"cmd":"read","id":1,"offset":)" +
                       std::to_string(static_cast<int64_t>(block_) * kBlock) + R"(,"length":)" +
                       std::to_string(kBlock) + "}}");
    block_ = (block_ + 1) % kOfferedBlocks;
    return road_.ok() ? true : Failed(road_.failure());
  }
  std::string error;

 private:
  static std::shared_ptr<tv::test::MemoryClipboard> Offering(const OfferedFile& file) {
    auto clipboard = std::make_shared<tv::test::MemoryClipboard>();
    clipboard->files = {file.path};
    return clipboard;
  }
  bool Failed(std::string why) {
    error = std::move(why);
    return false;
  }
  Scratch& scratch_ = ScratchUntilTheEnd();
  OfferedFile& file_ = *new OfferedFile(scratch_);
  ReadShell& shell_ = *new ReadShell(file_);
  ViewerRoad& road_ = *new ViewerRoad(shell_, scratch_, Offering(file_));
  size_t block_ = 0;
};

// The viewer's throughput from a "read" to its evaluated reply: main thread and worker together.
void BM_RatioReadThroughViewerToPlainPread(benchmark::State& state) {
  ReadThroughAppStep path;
  PlainPreadStep floor(path.file(), false, kHalfOfferedFile);
  RunRatio(state, path, floor);
}
BENCHMARK(BM_RatioReadThroughViewerToPlainPread)->UseManualTime()->MinTime(2);

// Whole files of 8 MiB: begin, 128 blocks, finish. Each file is deleted again outside the timing.
constexpr int64_t kWholeFile = int64_t{8} << 20;

void BM_TransferWithFinish(benchmark::State& state) {
  Bench bench;
  Request chunk;
  chunk.Cmd = "chunk";
  chunk.Data = tv::base64::Encode(RandomBytes(kBlock));
  uint32_t id = 1;
  for (auto _ : state) {
    chunk.ID = id;
    if (!bench.Begin(id, kWholeFile)) {
      state.SkipWithError("begin failed");
      break;
    }
    for (chunk.Offset = 0; chunk.Offset < kWholeFile; chunk.Offset += kBlock) {
      if (auto r = bench.host.Handle(chunk); !r.Error.empty()) {
        state.SkipWithError(r.Error.c_str());
        return;
      }
    }
    if (!bench.Finish(id)) {
      state.SkipWithError("finish failed");
      break;
    }
    state.PauseTiming();
    bench.DropHeld(id + 1);
    id += 2;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kWholeFile);
}
BENCHMARK(BM_TransferWithFinish)->UseRealTime()->Unit(benchmark::kMillisecond);

// The floors of a whole file: created, written in the same blocks and renamed into place, with
// fsync(2) before the rename (sync true) or without.
void PlainWholeFile(benchmark::State& state, bool sync) {
  Scratch scratch;
  const std::string block = RandomBytes(kBlock);
  const std::string part = scratch / ".plain.part";
  const std::string final = scratch / "plain.bin";
  for (auto _ : state) {
    auto fd = tv::fs::Open(part, O_WRONLY | O_CREAT | O_EXCL, 0600);
    bool ok = static_cast<bool>(fd);
    for (int64_t at = 0; ok && at < kWholeFile; at += kBlock) {
      ok = static_cast<bool>(tv::fs::WriteAll(fd->get(), block, part));
    }
    if (ok && sync) ok = ::fsync(fd->get()) == 0;
    ok = ok && fd->Close(part) && ::rename(part.c_str(), final.c_str()) == 0;
    if (!ok) {
      state.SkipWithError("plain file failed");
      break;
    }
    state.PauseTiming();
    ::unlink(final.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kWholeFile);
}

void BM_PlainWriteRename(benchmark::State& state) { PlainWholeFile(state, false); }
BENCHMARK(BM_PlainWriteRename)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_PlainWriteFsync(benchmark::State& state) { PlainWholeFile(state, true); }
BENCHMARK(BM_PlainWriteFsync)->UseRealTime()->Unit(benchmark::kMillisecond);

// One whole 2 GiB file through begin, 32,768 blocks and finish.
void BM_Transfer2GiB(benchmark::State& state) {
  constexpr int64_t kSize = int64_t{1} << 31;
  Bench bench;
  Request chunk;
  chunk.Cmd = "chunk";
  chunk.ID = 1;
  chunk.Data = tv::base64::Encode(RandomBytes(kBlock));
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
    if (!bench.Finish(chunk.ID)) {
      state.SkipWithError("finish failed");
      break;
    }
    state.PauseTiming();
    bench.DropHeld(chunk.ID + 1);
    chunk.ID += 2;
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * kSize);
}
BENCHMARK(BM_Transfer2GiB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("units", "G/s is GiB/s (2^30 bytes/s), M/s MiB/s; bytes are those of the 64 KiB blocks");
  benchmark::AddCustomContext("writes",
                              "to the page cache; only BM_PlainWriteFsync (and a finish that syncs) wait for the disk");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
