// Throughput of the codec on the largest messages the bridge carries: one 64 KiB block, which is
// 87,384 base64 characters. The kernel benchmarks take kind 0 (portable), 1 (SSSE3), 2 (AVX2) or
// 3 (AVX-512 VBMI).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "base/base64.h"
#include "base/base64_kernels.h"
#include "connector/records.h"
#include "viewer/envelope.h"
#include "viewer/reply_script.h"

namespace {

// 65,536 is 21,845 groups of three bytes and one byte over, so the base64 text is 21,846 groups of
// four characters, the last of them padded, and the codec's handling of the tail runs too.
constexpr size_t kBlock = 65536;

// The seed is fixed, so each call with the same length gives the same bytes: runs stay comparable,
// and the encoders work on the very block whose text the decoders read. One draw is made per byte
// and cut to its low eight bits.
std::string RandomBytes(size_t n) {
  std::mt19937_64 random(42);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Encoded once, on the first call. Callers fetch it before their timed loop, so that encoding is
// never measured.
const std::string& BlockText() {
  static const std::string text = tv::base64::Encode(RandomBytes(kBlock));
  return text;
}

// Bytes are counted on the message text, the script text and the base64 text respectively.
void BM_DecodeChunkMessage(benchmark::State& state) {
  // The offset is that of a block boundary: 20 * 65,536 = 1,310,720.
  const std::string message =
      R"({"request":{"rid":4711,"cmd":"chunk","id":3,"offset":1310720,"data":")" + BlockText() + "\"}}";
  for (auto _ : state) {
    auto decoded = tv::viewer::DecodeEnvelope(message);
    benchmark::DoNotOptimize(decoded);
    if (!decoded || !decoded->Request) state.SkipWithError("chunk message not decoded");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * message.size()));
}
BENCHMARK(BM_DecodeChunkMessage);

void BM_EncodeReadReply(benchmark::State& state) {
  tv::connector::Response response;
  response.RID = 4711;
  response.Data = BlockText();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string script = tv::viewer::ReplyScript(response);
    // Summed per iteration because the script's length is known only once it has been built.
    bytes += script.size();
    benchmark::DoNotOptimize(script);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_EncodeReadReply);

void BM_Base64Decode(benchmark::State& state) {
  const std::string& text = BlockText();
  for (auto _ : state) {
    auto bytes = tv::base64::Decode(text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Base64Decode);

void BM_Base64Encode(benchmark::State& state) {
  const std::string bytes = RandomBytes(kBlock);
  for (auto _ : state) {
    std::string text = tv::base64::Encode(bytes);
    benchmark::DoNotOptimize(text);
  }
  // Counts the base64 text made, 87,384 bytes a block rather than the 65,536 read, so that encode
  // and decode rates compare directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tv::base64::EncodedLength(kBlock)));
}
BENCHMARK(BM_Base64Encode);

// Each kernel on its own, the portable loops among them (what other processors run).
void BM_Base64DecodeKernel(benchmark::State& state) {
  const auto kind = static_cast<tv::base64::kernels::Kind>(state.range(0));
  // Must come before the first kernel call: an instruction the processor lacks would end the whole
  // program, whereas a skip leaves the other kinds to run.
  if (!tv::base64::kernels::Supported(kind)) {
    state.SkipWithError("kernel not supported here");
    return;
  }
  const std::string& text = BlockText();
  for (auto _ : state) {
    auto bytes = tv::base64::kernels::DecodeWith(kind, text);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BM_Base64EncodeKernel(benchmark::State& state) {
  const auto kind = static_cast<tv::base64::kernels::Kind>(state.range(0));
  if (!tv::base64::kernels::Supported(kind)) {
    state.SkipWithError("kernel not supported here");
    return;
  }
  const std::string bytes = RandomBytes(kBlock);
  for (auto _ : state) {
    // A new string each time, so its allocation is part of the measured time.
    std::string text;
    tv::base64::kernels::EncodeToWith(kind, bytes, text);
    benchmark::DoNotOptimize(text);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tv::base64::EncodedLength(kBlock)));
}

// Registers one run per kind, shown as "/kind:2" and the like. The benchmark casts the number back
// to Kind.
void KernelArgs(benchmark::internal::Benchmark* b) {
  using tv::base64::kernels::Kind;
  for (Kind kind : {Kind::kPortable, Kind::kSsse3, Kind::kAvx2, Kind::kAvx512Vbmi}) b->Arg(static_cast<int>(kind));
  b->ArgName("kind");
}
BENCHMARK(BM_Base64DecodeKernel)->Apply(KernelArgs);
BENCHMARK(BM_Base64EncodeKernel)->Apply(KernelArgs);

}  // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
