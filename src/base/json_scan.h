#pragma once
// Finds the end of a run of bytes that a JSON string copies unchanged, eight bytes at a time.
// Shared by the reader and the writer, which differ only in the ASCII bytes they must stop at.

#include <cstddef>
#include <cstdint>
#include <cstring>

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
  return AnyEqual(x | kOnes * 0x02, '>') | AnyEqual(x | kOnes * 0x04, '&') | AnyEqual(x, '\\') |
         AnyBelow(x, 0x20) | (x & kHigh);
}
constexpr bool WriterStops(unsigned char c) {
  return c == '"' || c == '\\' || c == '<' || c == '>' || c == '&' || c < 0x20 || c >= 0x80;
}

// Length of the longest prefix of [p, p + n) without a stop byte.
template <uint64_t (*StopsWord)(uint64_t), bool (*StopsByte)(unsigned char)>
inline size_t PlainPrefix(const char* p, size_t n) {
  size_t i = 0;
  while (n - i >= 32 && !(StopsWord(Load(p + i)) | StopsWord(Load(p + i + 8)) | StopsWord(Load(p + i + 16)) |
                          StopsWord(Load(p + i + 24)))) {
    i += 32;
  }
  while (n - i >= 8 && !StopsWord(Load(p + i))) i += 8;
  while (i < n && !StopsByte(static_cast<unsigned char>(p[i]))) ++i;
  return i;
}

inline size_t ReaderPlainPrefix(const char* p, size_t n) {
  return PlainPrefix<ReaderStops, ReaderStops>(p, n);
}
inline size_t WriterPlainPrefix(const char* p, size_t n) {
  return PlainPrefix<WriterStops, WriterStops>(p, n);
}

}  // namespace tv::json::scan
