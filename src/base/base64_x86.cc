// SSSE3, AVX2 and AVX-512 VBMI kernels of the base64 codec. Each is compiled for its instruction set
// alone (the rest of the program keeps the baseline target) and picked at run time.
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

#include "base/base64.h"
#include "base/cpu_features.h"

namespace tv::base64::kernels {
namespace {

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
  const __m128i index =
      _mm_sub_epi8(_mm_subs_epu8(sextets, _mm_set1_epi8(51)), _mm_cmpgt_epi8(sextets, _mm_set1_epi8(25)));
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
    const __m256i in =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 12)), 1);
    const __m256i groups = _mm256_shuffle_epi8(in, spread);
    const __m256i sextets = _mm256_or_si256(_mm256_mulhi_epu16(_mm256_and_si256(groups, first_mask), first_shift),
                                            _mm256_mullo_epi16(_mm256_and_si256(groups, second_mask), second_shift));
    const __m256i index = _mm256_sub_epi8(_mm256_subs_epu8(sextets, _mm256_set1_epi8(51)),
                                          _mm256_cmpgt_epi8(sextets, _mm256_set1_epi8(25)));
    const __m256i chars = _mm256_add_epi8(sextets, _mm256_shuffle_epi8(offsets, index));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), chars);
  }
  return i;
}

// AVX-512 VBMI: 48 bytes to 64 characters and back per step. Encoding permutes each three bytes
// b0 b1 b2 into a 32-bit lane as b1 b0 b2 b1, so that each sextet is one unaligned 8-bit field of
// the lane's 64-bit word (a multishift cuts all four out), and maps sextets to characters with a
// 64-entry byte permute. Decoding maps characters to sextets with a 128-entry two-table permute
// (0x80 marks a byte outside the alphabet, and a byte above 0x7f shows in the input itself), packs
// them with the multiply-adds of the AVX2 decoder and gathers the three bytes of each lane.
struct Avx512Tables {
  alignas(64) uint8_t spread[64]{};
  alignas(64) uint8_t shifts[64]{};
  alignas(64) uint8_t alphabet[64]{};
  alignas(64) uint8_t sextets[128]{};
  alignas(64) uint8_t gather[64]{};
};

constexpr Avx512Tables MakeAvx512Tables() {
  Avx512Tables t;
  for (unsigned lane = 0; lane < 16; ++lane) {
    const auto b = static_cast<uint8_t>(3 * lane);
    const uint8_t order[4] = {static_cast<uint8_t>(b + 1), b, static_cast<uint8_t>(b + 2), static_cast<uint8_t>(b + 1)};
    for (unsigned k = 0; k < 4; ++k) t.spread[4 * lane + k] = order[k];
    // Bit offsets in the 64-bit word of the sextets s0 s1 s2 s3 of its low lane, then its high one.
    const uint8_t offsets[4] = {10, 4, 22, 16};
    for (unsigned k = 0; k < 4; ++k) t.shifts[4 * lane + k] = static_cast<uint8_t>(offsets[k] + (lane % 2) * 32);
    // A lane's 24-bit value lies in its bytes 2 (b0), 1 (b1) and 0 (b2).
    for (unsigned k = 0; k < 3; ++k) t.gather[3 * lane + k] = static_cast<uint8_t>(4 * lane + 2 - k);
  }
  for (unsigned v = 0; v < 64; ++v) t.alphabet[v] = static_cast<uint8_t>(kAlphabet[v]);
  for (unsigned c = 0; c < 128; ++c) {
    const int s = SextetOf(c);
    t.sextets[c] = s >= 0 ? static_cast<uint8_t>(s) : 0x80;
  }
  return t;
}
constexpr Avx512Tables kAvx512 = MakeAvx512Tables();

#define TV_AVX512VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))
#if defined(__GNUC__) && !defined(__clang__)
// g++ 12's own intrinsics pass an undefined vector as the unused merge source and then warn of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

TV_AVX512VBMI inline __m512i Load512(const void* p) { return _mm512_loadu_si512(p); }

// The low 48 bytes of a vector.
constexpr __mmask64 kLow48 = (__mmask64{1} << 48) - 1;

TV_AVX512VBMI size_t EncodeAvx512Vbmi(const unsigned char* src, size_t n, char* dst) {
  const __m512i spread = Load512(kAvx512.spread);
  const __m512i shifts = Load512(kAvx512.shifts);
  const __m512i alphabet = Load512(kAvx512.alphabet);
  size_t i = 0;
  for (; n - i >= 48; i += 48, dst += 64) {
    // Near the end a masked load takes the 48 bytes without touching any past them.
    const __m512i in = n - i >= 64 ? Load512(src + i) : _mm512_maskz_loadu_epi8(kLow48, src + i);
    const __m512i lanes = _mm512_permutexvar_epi8(spread, in);
    const __m512i sextets = _mm512_multishift_epi64_epi8(shifts, lanes);
    _mm512_storeu_si512(dst, _mm512_permutexvar_epi8(sextets, alphabet));
  }
  return i;
}

struct Avx512Decoder {
  __m512i low_table, high_table, gather, pair_weights, word_weights;
};

// The 48 bytes of the 64 characters at at; faults collects, in its high bits, what is no base64
// character.
TV_AVX512VBMI inline __m512i DecodeVector(const Avx512Decoder& d, const unsigned char* at, __m512i& faults) {
  const __m512i in = Load512(at);
  const __m512i sextets = _mm512_permutex2var_epi8(d.low_table, in, d.high_table);
  faults = _mm512_ternarylogic_epi64(faults, in, sextets, 0xFE);  // faults | in | sextets
  const __m512i values = _mm512_madd_epi16(_mm512_maddubs_epi16(sextets, d.pair_weights), d.word_weights);
  return _mm512_permutexvar_epi8(d.gather, values);
}

TV_AVX512VBMI size_t DecodeAvx512Vbmi(const unsigned char* src, size_t len, char* dst) {
  const Avx512Decoder d{Load512(kAvx512.sextets), Load512(kAvx512.sextets + 64), Load512(kAvx512.gather),
                        _mm512_set1_epi32(0x01400140), _mm512_set1_epi32(0x00011000)};
  const __m512i high_bit = _mm512_set1_epi8(static_cast<char>(0x80));
  size_t si = 0;
  // Four vectors at a time, with one check for the four, while the room left holds their whole
  // stores. A group with a fault anywhere stores nothing and goes to the one-vector loop below,
  // which stops in front of the faulty vector.
  for (; len - si >= 4 * 64 + 64; si += 4 * 64, dst += 4 * 48) {
    __m512i faults = _mm512_setzero_si512();
    const __m512i b0 = DecodeVector(d, src + si, faults);
    const __m512i b1 = DecodeVector(d, src + si + 64, faults);
    const __m512i b2 = DecodeVector(d, src + si + 128, faults);
    const __m512i b3 = DecodeVector(d, src + si + 192, faults);
    if (_mm512_test_epi8_mask(faults, high_bit) != 0) break;
    _mm512_storeu_si512(dst, b0);
    _mm512_storeu_si512(dst + 48, b1);
    _mm512_storeu_si512(dst + 96, b2);
    _mm512_storeu_si512(dst + 144, b3);
  }
  for (; len - si >= 64; si += 64, dst += 48) {
    __m512i faults = _mm512_setzero_si512();
    const __m512i bytes = DecodeVector(d, src + si, faults);
    if (_mm512_test_epi8_mask(faults, high_bit) != 0) break;
    // The whole vector goes out while the room left holds it (masked stores are slow on some
    // processors); the 16 bytes past the 48 made are overwritten next. The last steps store 48.
    if (len - si >= 128) {
      _mm512_storeu_si512(dst, bytes);
    } else {
      _mm512_mask_storeu_epi8(dst, kLow48, bytes);
    }
  }
  return si;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#undef TV_AVX512VBMI

}  // namespace

bool Supported(Kind kind) {
  switch (kind) {
    case Kind::kPortable: return true;
    case Kind::kSsse3: return cpu::HasSsse3();
    case Kind::kAvx2: return cpu::HasAvx2();
    case Kind::kAvx512Vbmi: return cpu::HasAvx512Vbmi();
  }
  return false;
}

Kind Best() {
  if (cpu::HasAvx512Vbmi()) return Kind::kAvx512Vbmi;
  if (cpu::HasAvx2()) return Kind::kAvx2;
  if (cpu::HasSsse3()) return Kind::kSsse3;
  return Kind::kPortable;
}

size_t DecodePrefix(Kind kind, const unsigned char* src, size_t len, char* dst) {
  switch (kind) {
    case Kind::kAvx512Vbmi: {
      const size_t wide = DecodeAvx512Vbmi(src, len, dst);
      return wide + DecodePrefix(Kind::kAvx2, src + wide, len - wide, dst + wide / 4 * 3);
    }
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
    case Kind::kAvx512Vbmi: {
      const size_t wide = EncodeAvx512Vbmi(src, n, dst);
      return wide + EncodePrefix(Kind::kAvx2, src + wide, n - wide, dst + wide / 3 * 4);
    }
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
