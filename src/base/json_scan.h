#pragma once
// Finds the end of a run of bytes that a JSON string copies unchanged: on x86-64 sixteen bytes at
// a time with SSE2 (part of every x86-64) and long runs 64 at a time with AVX2 where the processor
// has it (json_scan_x86.cc), elsewhere eight at a time in a word. Shared by the reader and the
// writer, which differ only in the ASCII bytes they must stop at.

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>

#include "base/cpu_features.h"
#endif

namespace tv::json::scan {

inline constexpr uint64_t kOnes = 0x0101010101010101ull;
inline constexpr uint64_t kHigh = 0x8080808080808080ull;

// Non-zero when some byte of x is below n (n <= 0x80).
constexpr uint64_t AnyBelow(uint64_t x, uint8_t n) { return (x - kOnes * n) & ~x & kHigh; }
// Non-zero when some byte of x equals b.
constexpr uint64_t AnyEqual(uint64_t x, uint8_t b) { return AnyBelow(x ^ (kOnes * b), 1); }

inline uint64_t Load(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Bytes a JSON string reads unchanged: not '"', '\\', below 0x20 or above 0x7f.
// The word forms give a non-zero mask when some byte of x stops the run.
inline uint64_t ReaderStops(uint64_t x) {
  return AnyEqual(x, '"') | AnyEqual(x, '\\') | AnyBelow(x, 0x20) | (x & kHigh);
}
constexpr bool ReaderStops(unsigned char c) { return c == '"' || c == '\\' || c < 0x20 || c >= 0x80; }

// The writer also escapes '<', '>' and '&'. '<' and '>' differ only in bit 1, '"' and '&' only in
// bit 2, so two comparisons cover four bytes.
inline uint64_t WriterStops(uint64_t x) {
  return AnyEqual(x | kOnes * 0x02, '>') | AnyEqual(x | kOnes * 0x04, '&') | AnyEqual(x, '\\') | AnyBelow(x, 0x20) |
         (x & kHigh);
}
constexpr bool WriterStops(unsigned char c) {
  return c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20 || c >= 0x80;
}

#if defined(__x86_64__)
using Vector = __m128i;

inline Vector LoadVector(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline Vector Equal(Vector x, char b) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(b)); }
// Bytes below 0x20 and, being negative as signed bytes, those above 0x7f.
inline Vector ControlOrHigh(Vector x) { return _mm_cmplt_epi8(x, _mm_set1_epi8(0x20)); }

// The vector forms give 0xff in each byte that stops the run.
inline Vector ReaderStops(Vector x) {
  return _mm_or_si128(_mm_or_si128(Equal(x, '"'), Equal(x, '\\')), ControlOrHigh(x));
}
inline Vector WriterStops(Vector x) {
  const Vector angle = Equal(_mm_or_si128(x, _mm_set1_epi8(0x02)), '>');
  const Vector quote_or_amp = Equal(_mm_or_si128(x, _mm_set1_epi8(0x04)), '&');
  return _mm_or_si128(_mm_or_si128(angle, quote_or_amp), _mm_or_si128(Equal(x, '\\'), ControlOrHigh(x)));
}

inline unsigned Mask(Vector stops) { return static_cast<unsigned>(_mm_movemask_epi8(stops)); }

// Runs at least this long are worth the call to the AVX2 loops.
inline constexpr size_t kLongRun = 256;

// The AVX2 loops: how many bytes at the front are plain. They stop on the stop byte itself or
// leave fewer than 64 bytes for the caller. The copying form also copies those bytes to dst, which
// has room for n bytes; what it writes past them is to be overwritten.
size_t ReaderLongRun(const char* p, size_t n);
size_t WriterLongRun(const char* p, size_t n);
size_t CopyWriterLongRun(const char* p, size_t n, char* dst);
#endif

// Length of the longest prefix of [p, p + n) without a stop byte.
template <class Rule>
inline size_t PlainPrefix(const char* p, size_t n) {
  size_t i = 0;
#if defined(__x86_64__)
  // Keys and most other strings end within their first sixteen bytes, even in a long text.
  if (n >= 16) {
    if (const unsigned stops = Mask(Rule::Stops(LoadVector(p)))) return static_cast<size_t>(__builtin_ctz(stops));
    i = 16;
  }
  if (n - i >= kLongRun && cpu::HasAvx2()) i += Rule::LongRun(p + i, n - i);
  while (n - i >= 32) {
    const unsigned first = Mask(Rule::Stops(LoadVector(p + i)));
    const unsigned second = Mask(Rule::Stops(LoadVector(p + i + 16)));
    if (const unsigned both = first | second << 16) return i + static_cast<size_t>(__builtin_ctz(both));
    i += 32;
  }
  if (n - i >= 16) {
    if (const unsigned stops = Mask(Rule::Stops(LoadVector(p + i))))
      return i + static_cast<size_t>(__builtin_ctz(stops));
    i += 16;
  }
#else
  while (n - i >= 32 && !(Rule::Stops(Load(p + i)) | Rule::Stops(Load(p + i + 8)) | Rule::Stops(Load(p + i + 16)) |
                          Rule::Stops(Load(p + i + 24)))) {
    i += 32;
  }
#endif
  while (n - i >= 8 && !Rule::Stops(Load(p + i))) i += 8;
  while (i < n && !Rule::Stops(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

struct ReaderRule {
  template <class T>
  static auto Stops(T x) {
    return ReaderStops(x);
  }
#if defined(__x86_64__)
  static size_t LongRun(const char* p, size_t n) { return ReaderLongRun(p, n); }
#endif
};
struct WriterRule {
  template <class T>
  static auto Stops(T x) {
    return WriterStops(x);
  }
#if defined(__x86_64__)
  static size_t LongRun(const char* p, size_t n) { return WriterLongRun(p, n); }
#endif
};

inline size_t ReaderPlainPrefix(const char* p, size_t n) { return PlainPrefix<ReaderRule>(p, n); }
inline size_t WriterPlainPrefix(const char* p, size_t n) { return PlainPrefix<WriterRule>(p, n); }

// Copies the plain prefix of [p, p + n) to dst and returns its length, in one pass over the text.
// dst has room for n bytes; what is written past the prefix is to be overwritten.
inline size_t CopyWriterPlainPrefix(const char* p, size_t n, char* dst) {
  size_t i = 0;
#if defined(__x86_64__)
  if (n >= kLongRun && cpu::HasAvx2()) i = CopyWriterLongRun(p, n, dst);
  while (n - i >= 16) {
    const Vector x = LoadVector(p + i);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), x);
    if (const unsigned stops = Mask(WriterStops(x))) return i + static_cast<size_t>(__builtin_ctz(stops));
    i += 16;
  }
#endif
  const size_t plain = i + WriterPlainPrefix(p + i, n - i);
  std::memcpy(dst + i, p + i, plain - i);
  return plain;
}

}  // namespace tv::json::scan
