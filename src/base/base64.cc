#include "base/base64.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base/base64_kernels.h"
#include "base/string_fill.h"

namespace tv::base64 {
namespace {

// Two output characters for each 12-bit group, so a 3-byte quantum costs two look-ups.
constexpr std::array<uint16_t, 4096> MakePairTable() {
  std::array<uint16_t, 4096> table{};
  for (unsigned v = 0; v < 4096; ++v) {
    const auto hi = static_cast<unsigned char>(kAlphabet[v >> 6]);
    const auto lo = static_cast<unsigned char>(kAlphabet[v & 63]);
    // Stored in memory order: the first character at the lower address.
    table[v] = std::endian::native == std::endian::little ? static_cast<uint16_t>(hi | lo << 8)
                                                          : static_cast<uint16_t>(hi << 8 | lo);
  }
  return table;
}
constexpr auto kPairs = MakePairTable();

// Marks a byte outside the alphabet; it lies above the 24 data bits, so one OR over a quantum's
// four look-ups tells whether all four were alphabet characters.
constexpr uint32_t kBad = 0x01000000;

// The sextet of each character already shifted to its place in the 24-bit quantum.
constexpr std::array<uint32_t, 256> MakeDecodeTable(int shift) {
  std::array<uint32_t, 256> table{};
  for (auto& t : table) t = kBad;
  for (uint32_t i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i << shift;
  return table;
}
constexpr auto kDec0 = MakeDecodeTable(18);
constexpr auto kDec1 = MakeDecodeTable(12);
constexpr auto kDec2 = MakeDecodeTable(6);
constexpr auto kDec3 = MakeDecodeTable(0);

inline uint32_t Quantum(const unsigned char* s) { return kDec0[s[0]] | kDec1[s[1]] | kDec2[s[2]] | kDec3[s[3]]; }

inline void StoreBigEndian64(char* dst, uint64_t v) {
  if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
  std::memcpy(dst, &v, 8);
}

inline void StorePair(char* dst, uint16_t pair) { std::memcpy(dst, &pair, 2); }

inline uint64_t LoadBigEndian64(const unsigned char* src) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  if constexpr (std::endian::native == std::endian::little) v = std::byteswap(v);
  return v;
}

void EncodeInto(const unsigned char* src, size_t n, char* dst) {
  size_t i = 0;
  // Six bytes per step from one 8-byte load (the two bytes past them are read, not used), eight
  // characters out through four pair look-ups.
  for (; i + 8 <= n; i += 6, dst += 8) {
    const uint64_t v = LoadBigEndian64(src + i);
    StorePair(dst, kPairs[(v >> 52) & 0xfff]);
    StorePair(dst + 2, kPairs[(v >> 40) & 0xfff]);
    StorePair(dst + 4, kPairs[(v >> 28) & 0xfff]);
    StorePair(dst + 6, kPairs[(v >> 16) & 0xfff]);
  }
  for (; i + 3 <= n; i += 3, dst += 4) {
    const uint32_t v = uint32_t{src[i]} << 16 | uint32_t{src[i + 1]} << 8 | src[i + 2];
    StorePair(dst, kPairs[v >> 12]);
    StorePair(dst + 2, kPairs[v & 0xfff]);
  }
  const size_t rest = n - i;
  if (rest == 0) return;
  uint32_t v = uint32_t{src[i]} << 16;
  if (rest == 2) v |= uint32_t{src[i + 1]} << 8;
  dst[0] = kAlphabet[v >> 18];
  dst[1] = kAlphabet[(v >> 12) & 63];
  dst[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  dst[3] = '=';
}

Error Illegal(size_t at) { return Error("illegal base64 data at input byte " + std::to_string(at)); }

inline bool IsLineBreak(unsigned char c) { return c == '\n' || c == '\r'; }

struct QuantumResult {
  size_t next;     // where the following quantum starts
  size_t written;  // bytes written to dst
  bool failed;
  size_t bad_at;   // position reported when failed
};

// One quantum the slow way: line breaks skipped, padding and the end of the text handled. The
// positions reported follow the reference decoder exactly, including its quirks (a quantum cut
// short by the end is reported at si - j even when line breaks lie inside it).
QuantumResult DecodeQuantum(const unsigned char* src, size_t len, size_t si, char* dst) {
  uint32_t sextets[4] = {0, 0, 0, 0};
  size_t dlen = 4;
  QuantumResult result{si, 0, false, 0};
  for (size_t j = 0; j < 4; ++j) {
    if (si == len) {
      if (j == 0) return {si, 0, false, 0};
      // Padding is required, so a quantum may never end short.
      return {si, 0, true, si - j};
    }
    const unsigned char in = src[si++];
    const uint32_t sextet = kDec3[in];
    if (sextet != kBad) {
      sextets[j] = sextet;
      continue;
    }
    if (IsLineBreak(in)) {
      --j;
      continue;
    }
    if (in != '=') return {si, 0, true, si - 1};
    // Padding: the quantum ends here.
    if (j < 2) return {si, 0, true, si - 1};
    if (j == 2) {
      // A second '=' must follow, perhaps after line breaks.
      while (si < len && IsLineBreak(src[si])) ++si;
      if (si == len) return {si, 0, true, len};
      if (src[si] != '=') return {si, 0, true, si - 1};
      ++si;
    }
    while (si < len && IsLineBreak(src[si])) ++si;
    if (si < len) {
      // Anything after the padding; the bytes of this quantum are still produced.
      result.failed = true;
      result.bad_at = si;
    }
    dlen = j;
    break;
  }
  const uint32_t v = sextets[0] << 18 | sextets[1] << 12 | sextets[2] << 6 | sextets[3];
  dst[0] = static_cast<char>(v >> 16);
  if (dlen >= 3) dst[1] = static_cast<char>(v >> 8);
  if (dlen == 4) dst[2] = static_cast<char>(v);
  result.next = si;
  result.written = dlen - 1;
  return result;
}

// The portable loops, from character si on (the characters before it, whole alphabet groups,
// are decoded already); returns how many bytes dst holds then. bad_at is set on a fault.
size_t DecodeFrom(const unsigned char* src, size_t len, size_t si, char* dst, std::optional<size_t>& bad_at) {
  size_t n = si / 4 * 3;
  // Each eight alphabet characters give six bytes, stored as one 8-byte word; the two bytes
  // past them are overwritten by what follows or cut off at the end.
  while (len - si >= 16) {
    const uint32_t a = Quantum(src + si);
    const uint32_t b = Quantum(src + si + 4);
    const uint32_t c = Quantum(src + si + 8);
    const uint32_t d = Quantum(src + si + 12);
    if ((a | b | c | d) & kBad) break;
    StoreBigEndian64(dst + n, uint64_t{a} << 40 | uint64_t{b} << 16);
    StoreBigEndian64(dst + n + 6, uint64_t{c} << 40 | uint64_t{d} << 16);
    si += 16;
    n += 12;
  }
  while (len - si >= 8) {
    const uint32_t a = Quantum(src + si);
    const uint32_t b = Quantum(src + si + 4);
    if ((a | b) & kBad) break;
    StoreBigEndian64(dst + n, uint64_t{a} << 40 | uint64_t{b} << 16);
    si += 8;
    n += 6;
  }
  while (si < len) {
    if (len - si >= 4) {
      const uint32_t a = Quantum(src + si);
      if (!(a & kBad)) {
        dst[n] = static_cast<char>(a >> 16);
        dst[n + 1] = static_cast<char>(a >> 8);
        dst[n + 2] = static_cast<char>(a);
        si += 4;
        n += 3;
        continue;
      }
    }
    const QuantumResult q = DecodeQuantum(src, len, si, dst + n);
    n += q.written;
    si = q.next;
    if (q.failed) {
      bad_at = q.bad_at;
      break;
    }
  }
  return n;
}

template <class Out>
Status DecodeToInto(kernels::Kind kind, std::string_view text, Out& out) {
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  const size_t len = text.size();
  // Emptied first, so that growing the room copies nothing.
  out.clear();
  std::optional<size_t> bad_at;
  // Room for every quantum plus the slack that the wide stores of the kernels and of the fast loop
  // write past the end.
  ResizeAndFill(out, len / 4 * 3 + 8, [&](char* dst) {
    return DecodeFrom(src, len, kernels::DecodePrefix(kind, src, len, dst), dst, bad_at);
  });
  if (bad_at) return Fail(Illegal(*bad_at));
  return Ok();
}

}  // namespace

void EncodeTo(std::string_view bytes, std::string& out) { kernels::EncodeToWith(kernels::Best(), bytes, out); }

std::string Encode(std::string_view bytes) {
  std::string out;
  EncodeTo(bytes, out);
  return out;
}

Result<std::string> Decode(std::string_view text) { return kernels::DecodeWith(kernels::Best(), text); }

Status DecodeTo(std::string_view text, BlockBuffer& out) { return DecodeToInto(kernels::Best(), text, out); }

bool PaddingBitsClear(std::string_view text) {
  const size_t len = text.size();
  if (len < 4 || text[len - 1] != '=') return true;
  // "x==" keeps 8 of the 12 bits of its two characters, "xyz=" 16 of 18.
  if (text[len - 2] == '=') return (kDec3[static_cast<unsigned char>(text[len - 3])] & 0x0f) == 0;
  return (kDec3[static_cast<unsigned char>(text[len - 2])] & 0x03) == 0;
}

void kernels::EncodeToWith(Kind kind, std::string_view bytes, std::string& out) {
  const size_t old = out.size();
  const size_t add = EncodedLength(bytes.size());
  ResizeAndFill(out, old + add, [&](char* p) {
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t done = EncodePrefix(kind, src, bytes.size(), p + old);
    EncodeInto(src + done, bytes.size() - done, p + old + done / 3 * 4);
    return old + add;
  });
}

Result<std::string> kernels::DecodeWith(Kind kind, std::string_view text) {
  std::string out;
  if (auto decoded = DecodeToWith(kind, text, out); !decoded) return Fail(std::move(decoded.error()));
  return out;
}

Status kernels::DecodeToWith(Kind kind, std::string_view text, std::string& out) {
  return DecodeToInto(kind, text, out);
}

size_t DecodeRun(std::string_view text, BlockBuffer& out) {
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  const size_t len = text.size();
  out.clear();
  size_t done = 0;
  ResizeAndFill(out, len / 4 * 3 + 8, [&](char* dst) {
    done = kernels::DecodePrefix(kernels::Best(), src, len, dst);
    return done / 4 * 3;
  });
  return done;
}

Status DecodeRest(std::string_view text, size_t done, BlockBuffer& out) {
  const auto* src = reinterpret_cast<const unsigned char*>(text.data());
  const size_t len = text.size();
  std::optional<size_t> bad_at;
  // Growing the room keeps the bytes decoded so far.
  ResizeAndFill(out, len / 4 * 3 + 8, [&](char* dst) { return DecodeFrom(src, len, done, dst, bad_at); });
  if (bad_at) return Fail(Illegal(*bad_at));
  return Ok();
}

}  // namespace tv::base64
