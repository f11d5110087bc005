// SSSE3 and AVX2 kernels of the base64 codec. Both are compiled for their instruction set alone
// (the rest of the program keeps the baseline target) and picked at run time.
//
// Decoding checks a vector of characters with two 16-entry tables indexed by the low and the high
// nibble of each byte: every high nibble belongs to a class (one bit), and the low-nibble table
// holds, for each low nibble, the classes in which it does not make an alphabet character. A byte is
// valid when the two look-ups share no bit. A third table, indexed by the high nibble (one less for
// '/'), gives the offset from character to sextet. Multiply-adds then pack four sextets into three
// bytes. Encoding spreads each three bytes over a 32-bit lane, cuts the four sextets out with
// multiplies and maps them to characters with one more table.

#include "base/base64_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstdint>

#include "base/cpu_features.h"

namespace tv::base64::kernels {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr int SextetOf(unsigned c) {
  for (int i = 0; i < 64; ++i) {
    if (static_cast<unsigned char>(kAlphabet[i]) == c) return i;
  }
  return -1;
}

// Where the offset of character c lies in DecodeTables::shift.
constexpr unsigned ShiftIndex(unsigned c) { return (c >> 4) - (c == '/' ? 1 : 0); }

struct DecodeTables {
  alignas(16) uint8_t lo[16]{};
  alignas(16) uint8_t hi[16]{};
  alignas(16) uint8_t shift[16]{};
};

constexpr DecodeTables MakeDecodeTables() {
  DecodeTables t;
  uint16_t classes[8]{};
  int count = 0;
  for (unsigned h = 0; h < 16; ++h) {
    uint16_t valid = 0;
    for (unsigned l = 0; l < 16; ++l) {
      if (SextetOf(h << 4 | l) >= 0) valid = static_cast<uint16_t>(valid | 1u << l);
    }
    int k = 0;
    while (k < count && classes[k] != valid) ++k;
    if (k == count) classes[count++] = valid;  // a ninth class would fail the check below
    t.hi[h] = static_cast<uint8_t>(1u << k);
    for (unsigned l = 0; l < 16; ++l) {
      if (!(valid >> l & 1)) t.lo[l] = static_cast<uint8_t>(t.lo[l] | 1u << k);
    }
  }
  for (unsigned c = 0; c < 256; ++c) {
    if (const int s = SextetOf(c); s >= 0) t.shift[ShiftIndex(c)] = static_cast<uint8_t>(s - static_cast<int>(c));
  }
  return t;
}
constexpr DecodeTables kDecode = MakeDecodeTables();

// Every byte: accepted exactly when it is in the alphabet, and then mapped to its own sextet.
constexpr bool DecodeTablesHold() {
  for (unsigned c = 0; c < 256; ++c) {
    const bool accepted = (kDecode.lo[c & 15] & kDecode.hi[c >> 4]) == 0;
    const int s = SextetOf(c);
    if (accepted != (s >= 0)) return false;
    if (accepted && static_cast<uint8_t>(c + kDecode.shift[ShiftIndex(c)]) != s) return false;
  }
  return true;
}
static_assert(DecodeTablesHold());

// Sextet v goes to entry (v - 51 when above 51, else 0) + (1 when v >= 26), which holds the offset
// from sextet to character.
constexpr unsigned EncodeIndex(unsigned v) { return (v > 51 ? v - 51 : 0) + (v >= 26 ? 1 : 0); }

struct EncodeTable {
  alignas(16) uint8_t offset[16]{};
};

constexpr EncodeTable MakeEncodeTable() {
  EncodeTable t;
  for (unsigned v = 0; v < 64; ++v) {
    t.offset[EncodeIndex(v)] = static_cast<uint8_t>(static_cast<unsigned char>(kAlphabet[v]) - v);
  }
  return t;
}
constexpr EncodeTable kEncode = MakeEncodeTable();

constexpr bool EncodeTableHolds() {
  for (unsigned v = 0; v < 64; ++v) {
    if (static_cast<uint8_t>(v + kEncode.offset[EncodeIndex(v)]) != static_cast<unsigned char>(kAlphabet[v])) {
      return false;
    }
  }
  return true;
}
static_assert(EncodeTableHolds());

// Within each 16-byte lane: the three bytes of each 32-bit group, most significant first.
alignas(16) constexpr int8_t kPackBytes[16] = {2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1};
// Within each 16-byte lane: the bytes s0 s1 s2 of each group as s1 s0 s2 s1, so that the low
// 16 bits hold s0:s1 and the high 16 bits s1:s2.
alignas(16) constexpr int8_t kSpreadBytes[16] = {1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10};

__attribute__((target("ssse3"))) inline __m128i Load128(const void* p) {
  return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// Sextets of 16 characters; false when one of them is not in the alphabet.
__attribute__((target("ssse3"))) inline bool Sextets16(__m128i in, __m128i lo_table, __m128i hi_table,
                                                        __m128i shift_table, __m128i& sextets) {
  const __m128i nibble = _mm_set1_epi8(0x0f);
  const __m128i hi = _mm_and_si128(_mm_srli_epi32(in, 4), nibble);
  const __m128i lo = _mm_and_si128(in, nibble);
  const __m128i bad = _mm_and_si128(_mm_shuffle_epi8(lo_table, lo), _mm_shuffle_epi8(hi_table, hi));
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(bad, _mm_setzero_si128())) != 0xffff) return false;
  const __m128i slash = _mm_cmpeq_epi8(in, _mm_set1_epi8('/'));
  sextets = _mm_add_epi8(in, _mm_shuffle_epi8(shift_table, _mm_add_epi8(hi, slash)));
  return true;
}

// Four sextets per 32-bit group into its 24-bit value, first sextet highest.
__attribute__((target("ssse3"))) inline __m128i Join16(__m128i sextets) {
  const __m128i pairs = _mm_maddubs_epi16(sextets, _mm_set1_epi32(0x01400140));
  return _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
}

__attribute__((target("ssse3"))) size_t DecodeSsse3(const unsigned char* src, size_t len, char* dst) {
  const __m128i lo_table = Load128(kDecode.lo);
  const __m128i hi_table = Load128(kDecode.hi);
  const __m128i shift_table = Load128(kDecode.shift);
  const __m128i pack = Load128(kPackBytes);
  size_t si = 0;
  // Twelve bytes per step, stored as sixteen; the four past them are overwritten next or lie in
  // the caller's slack.
  while (len - si >= 16) {
    __m128i sextets;
    if (!Sextets16(Load128(src + si), lo_table, hi_table, shift_table, sextets)) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_shuffle_epi8(Join16(sextets), pack));
    si += 16;
    dst += 12;
  }
  return si;
}

// Sextets of twelve bytes (the four loaded past them are ignored), one per byte, each 32-bit group
// in character order.
__attribute__((target("ssse3"))) inline __m128i Split16(__m128i in, __m128i spread) {
  const __m128i groups = _mm_shuffle_epi8(in, spread);
  // s0 >> 2 to byte 0 and the middle bits of s1:s2 to byte 2 ...
  const __m128i first = _mm_mulhi_epu16(_mm_and_si128(groups, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
  // ... the middle bits of s0:s1 to byte 1 and s2's low six bits to byte 3.
  const __m128i second = _mm_mullo_epi16(_mm_and_si128(groups, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
  return _mm_or_si128(first, second);
}

__attribute__((target("ssse3"))) inline __m128i Characters16(__m128i sextets, __m128i offsets) {
  const __m128i index = _mm_sub_epi8(_mm_subs_epu8(sextets, _mm_set1_epi8(51)),
                                     _mm_cmpgt_epi8(sextets, _mm_set1_epi8(25)));
  return _mm_add_epi8(sextets, _mm_shuffle_epi8(offsets, index));
}

__attribute__((target("ssse3"))) size_t EncodeSsse3(const unsigned char* src, size_t n, char* dst) {
  const __m128i spread = Load128(kSpreadBytes);
  const __m128i offsets = Load128(kEncode.offset);
  size_t i = 0;
  // Each sixteen-byte load uses twelve bytes, so it must not reach past the end.
  for (; n - i >= 16; i += 12, dst += 16) {
    const __m128i chars = Characters16(Split16(Load128(src + i), spread), offsets);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), chars);
  }
  return i;
}

__attribute__((target("avx2"))) inline __m256i Broadcast(const void* p) {
  return _mm256_broadcastsi128_si256(_mm_loadu_si128(static_cast<const __m128i*>(p)));
}

// The tables and constants of the AVX2 decoder, loaded once per text.
struct Avx2Decoder {
  __m256i lo_table, hi_table, shift_table, pack, close_up, nibble, slash, pair_weights, word_weights;

  __attribute__((target("avx2"))) Avx2Decoder()
      : lo_table(Broadcast(kDecode.lo)),
        hi_table(Broadcast(kDecode.hi)),
        shift_table(Broadcast(kDecode.shift)),
        pack(Broadcast(kPackBytes)),
        // The two lanes' twelve bytes side by side.
        close_up(_mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7)),
        nibble(_mm256_set1_epi8(0x0f)),
        slash(_mm256_set1_epi8('/')),
        pair_weights(_mm256_set1_epi32(0x01400140)),
        word_weights(_mm256_set1_epi32(0x00011000)) {}

  // Non-zero bytes where in holds no alphabet character; hi gets the high nibbles.
  __attribute__((target("avx2"))) __m256i Bad(__m256i in, __m256i& hi) const {
    hi = _mm256_and_si256(_mm256_srli_epi32(in, 4), nibble);
    const __m256i lo = _mm256_and_si256(in, nibble);
    return _mm256_and_si256(_mm256_shuffle_epi8(lo_table, lo), _mm256_shuffle_epi8(hi_table, hi));
  }

  // The 24 bytes of 32 alphabet characters in the low 24 bytes.
  __attribute__((target("avx2"))) __m256i Bytes(__m256i in, __m256i hi) const {
    const __m256i is_slash = _mm256_cmpeq_epi8(in, slash);
    const __m256i sextets = _mm256_add_epi8(in, _mm256_shuffle_epi8(shift_table, _mm256_add_epi8(hi, is_slash)));
    const __m256i values = _mm256_madd_epi16(_mm256_maddubs_epi16(sextets, pair_weights), word_weights);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(values, pack), close_up);
  }
};

__attribute__((target("avx2"))) inline __m256i Load256(const void* p) {
  return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) inline void Store256(void* p, __m256i v) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), v);
}

__attribute__((target("avx2"))) size_t DecodeAvx2(const unsigned char* src, size_t len, char* dst) {
  const Avx2Decoder d;
  size_t si = 0;
  // 24 bytes per 32 characters, each stored as 32; the eight past them are overwritten next or
  // lie in the caller's slack. Two vectors share one check while both are clean.
  while (len - si >= 64) {
    __m256i hi0, hi1;
    const __m256i in0 = Load256(src + si);
    const __m256i in1 = Load256(src + si + 32);
    const __m256i bad = _mm256_or_si256(d.Bad(in0, hi0), d.Bad(in1, hi1));
    if (!_mm256_testz_si256(bad, bad)) break;
    Store256(dst, d.Bytes(in0, hi0));
    Store256(dst + 24, d.Bytes(in1, hi1));
    si += 64;
    dst += 48;
  }
  while (len - si >= 32) {
    __m256i hi;
    const __m256i in = Load256(src + si);
    const __m256i bad = d.Bad(in, hi);
    if (!_mm256_testz_si256(bad, bad)) break;
    Store256(dst, d.Bytes(in, hi));
    si += 32;
    dst += 24;
  }
  return si;
}

__attribute__((target("avx2"))) size_t EncodeAvx2(const unsigned char* src, size_t n, char* dst) {
  const __m256i spread = Broadcast(kSpreadBytes);
  const __m256i offsets = Broadcast(kEncode.offset);
  const __m256i first_mask = _mm256_set1_epi32(0x0fc0fc00);
  const __m256i first_shift = _mm256_set1_epi32(0x04000040);
  const __m256i second_mask = _mm256_set1_epi32(0x003f03f0);
  const __m256i second_shift = _mm256_set1_epi32(0x01000010);
  size_t i = 0;
  // Bytes i..i+11 go to the low lane and i+12..i+23 to the high one; the second load reads four
  // bytes past them, so four must remain.
  for (; n - i >= 28; i += 24, dst += 32) {
    const __m256i in = _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), 1);
    const __m256i groups = _mm256_shuffle_epi8(in, spread);
    const __m256i sextets = _mm256_or_si256(
        _mm256_mulhi_epu16(_mm256_and_si256(groups, first_mask), first_shift),
        _mm256_mullo_epi16(_mm256_and_si256(groups, second_mask), second_shift));
    const __m256i index = _mm256_sub_epi8(_mm256_subs_epu8(sextets, _mm256_set1_epi8(51)),
                                          _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
    const __m256i chars = _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, index));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), chars);
  }
  return i;
}

}  // namespace

bool Supported(Kind kind) {
  switch (kind) {
    case Kind::kPortable: return true;
    case Kind::kSsse3: return cpu::HasSsse3();
    case Kind::kAvx2: return cpu::HasAvx2();
  }
  return false;
}

Kind Best() {
  if (cpu::HasAvx2()) return Kind::kAvx2;
  if (cpu::HasSsse3()) return Kind::kSsse3;
  return Kind::kPortable;
}

size_t DecodePrefix(Kind kind, const unsigned char* src, size_t len, char* dst) {
  switch (kind) {
    case Kind::kAvx2: {
      // What the wide loop leaves of a long text often still fills a narrow step.
      const size_t wide = DecodeAvx2(src, len, dst);
      return wide + DecodeSsse3(src + wide, len - wide, dst + wide / 4 * 3);
    }
    case Kind::kSsse3: return DecodeSsse3(src, len, dst);
    case Kind::kPortable: break;
  }
  return 0;
}

size_t EncodePrefix(Kind kind, const unsigned char* src, size_t n, char* dst) {
  switch (kind) {
    case Kind::kAvx2: {
      const size_t wide = EncodeAvx2(src, n, dst);
      return wide + EncodeSsse3(src + wide, n - wide, dst + wide / 3 * 4);
    }
    case Kind::kSsse3: return EncodeSsse3(src, n, dst);
    case Kind::kPortable: break;
  }
  return 0;
}

}  // namespace tv::base64::kernels

#endif  // __x86_64__
