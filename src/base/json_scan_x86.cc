// The AVX2 loops of the JSON string scans, for long runs such as a block's base64 text. Compiled for
// AVX2 alone and called only where the processor has it.

#include "base/json_scan.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace tv::json::scan {
namespace {

struct Avx2Reader {
  __attribute__((target("avx2"))) static __m256i Stops(__m256i x) {
    const __m256i quote = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('"'));
    const __m256i backslash = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\\'));
    // Below 0x20, and above 0x7f, which is negative as a signed byte.
    const __m256i control_or_high = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x);
    return _mm256_or_si256(_mm256_or_si256(quote, backslash), control_or_high);
  }
};

struct Avx2Writer {
  __attribute__((target("avx2"))) static __m256i Stops(__m256i x) {
    // '<' and '>' differ only in bit 1, '"' and '&' only in bit 2.
    const __m256i angle = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x02)), _mm256_set1_epi8('>'));
    const __m256i quote_or_amp = _mm256_cmpeq_epi8(_mm256_or_si256(x, _mm256_set1_epi8(0x04)), _mm256_set1_epi8('&'));
    const __m256i backslash = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('\\'));
    const __m256i control_or_high = _mm256_cmpgt_epi8(_mm256_set1_epi8(0x20), x);
    return _mm256_or_si256(_mm256_or_si256(angle, quote_or_amp), _mm256_or_si256(backslash, control_or_high));
  }
};

template <class Rule, bool kCopy>
__attribute__((target("avx2"))) size_t LongRun(const char* p, size_t n, char* dst) {
  size_t i = 0;
  while (n - i >= 64) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
    if constexpr (kCopy) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), a);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
    }
    const auto first = static_cast<uint32_t>(_mm256_movemask_epi8(Rule::Stops(a)));
    const auto second = static_cast<uint32_t>(_mm256_movemask_epi8(Rule::Stops(b)));
    if (const uint64_t stops = uint64_t{second} << 32 | first) return i + static_cast<size_t>(__builtin_ctzll(stops));
    i += 64;
  }
  return i;
}

}  // namespace

size_t ReaderLongRun(const char* p, size_t n) { return LongRun<Avx2Reader, false>(p, n, nullptr); }
size_t WriterLongRun(const char* p, size_t n) { return LongRun<Avx2Writer, false>(p, n, nullptr); }
size_t CopyWriterLongRun(const char* p, size_t n, char* dst) { return LongRun<Avx2Writer, true>(p, n, dst); }

}  // namespace tv::json::scan

#endif  // __x86_64__
