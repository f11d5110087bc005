// Each vector kernel must give exactly what the portable loops give: the same bytes, the same
// characters, and on bad input the same error at the same position.

#include "base/base64_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "base/base64.h"

namespace tv::base64::kernels {
namespace {

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kPortable: return "portable";
    case Kind::kSsse3: return "ssse3";
    case Kind::kAvx2: return "avx2";
    case Kind::kAvx512Vbmi: return "avx512vbmi";
  }
  return "?";
}

std::vector<Kind> VectorKinds() {
  std::vector<Kind> kinds;
  for (Kind kind : {Kind::kSsse3, Kind::kAvx2, Kind::kAvx512Vbmi}) {
    if (Supported(kind)) kinds.push_back(kind);
  }
  return kinds;
}

std::string RandomBytes(size_t n, uint64_t seed) {
  std::mt19937_64 random(seed);
  std::string bytes(n, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// "ok:<bytes>" or "error:<text>", so that one comparison covers both outcomes.
std::string Outcome(Kind kind, std::string_view text) {
  auto got = DecodeWith(kind, text);
  return got ? "ok:" + *got : "error:" + got.error().text();
}

std::string Encoded(Kind kind, std::string_view bytes) {
  std::string out = "prefix";
  EncodeToWith(kind, bytes, out);
  return out;
}

// Lengths 0..200 and around the widths of the kernels' steps (12/16 and 24/32).
std::vector<size_t> Lengths() {
  std::vector<size_t> lengths;
  for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  for (size_t base : {256u, 1000u, 4096u, 65536u}) {
    for (size_t d = 0; d < 40; ++d) lengths.push_back(base - 20 + d);
  }
  return lengths;
}

TEST(Base64Kernels, BestIsSupportedAndUsedByTheCodec) {
  EXPECT_TRUE(Supported(Kind::kPortable));
  EXPECT_TRUE(Supported(Best()));
  const std::string bytes = RandomBytes(5000, 1);
  EXPECT_EQ(Encode(bytes), Encoded(Best(), bytes).substr(6));
#if defined(__x86_64__)
  // Every x86-64 Mac has SSSE3, and so has every machine these tests run on.
  EXPECT_TRUE(Supported(Kind::kSsse3));
#endif
}

TEST(Base64Kernels, RandomDataEncodesAndDecodesAsPortable) {
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    for (size_t n : Lengths()) {
      SCOPED_TRACE(n);
      const std::string bytes = RandomBytes(n, n);
      const std::string text = Encoded(Kind::kPortable, bytes);
      ASSERT_EQ(Encoded(kind, bytes), text);
      const std::string_view plain = std::string_view(text).substr(6);
      ASSERT_EQ(Outcome(kind, plain), "ok:" + bytes);
      ASSERT_EQ(Outcome(Kind::kPortable, plain), "ok:" + bytes);
    }
  }
}

// Every alphabet character, and every sextet value, at every place within a vector.
TEST(Base64Kernels, WholeAlphabetAtEveryLanePosition) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    for (size_t rotate = 0; rotate < 64; ++rotate) {
      std::string text;
      for (int copies = 0; copies < 3; ++copies) text += alphabet.substr(rotate) + alphabet.substr(0, rotate);
      ASSERT_EQ(Outcome(kind, text), Outcome(Kind::kPortable, text)) << rotate;
      const std::string bytes = *DecodeWith(Kind::kPortable, text);
      ASSERT_EQ(Encoded(kind, bytes).substr(6), text) << rotate;
    }
  }
}

// Every byte value that is not in the alphabet (line breaks and '=' among them) at every position
// of a text of 96 characters: the kernel must stop before it and leave the verdict to the
// portable loops.
TEST(Base64Kernels, EveryForeignByteAtEveryPosition) {
  const std::string text = Encode(RandomBytes(72, 3));
  ASSERT_EQ(text.size(), 96u);
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    for (int c = 0; c < 256; ++c) {
      const bool alphabet =
          (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
      if (alphabet) continue;
      for (size_t at = 0; at < text.size(); ++at) {
        std::string bad = text;
        bad[at] = static_cast<char>(c);
        ASSERT_EQ(Outcome(kind, bad), Outcome(Kind::kPortable, bad)) << "byte " << c << " at " << at;
      }
    }
  }
}

// Texts long enough for the widest kernel's steps of several vectors, with a fault at every
// position: the step holding it must be left to the narrower loops, however far into it it lies.
TEST(Base64Kernels, FaultAtEveryPositionOfALongText) {
  const std::string text = Encode(RandomBytes(528, 5));
  ASSERT_EQ(text.size(), 704u);
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    ASSERT_EQ(Outcome(kind, text), Outcome(Kind::kPortable, text));
    for (size_t at = 0; at < text.size(); ++at) {
      for (char c : {'*', '=', '\n', '"', '\x80'}) {
        std::string bad = text;
        bad[at] = c;
        ASSERT_EQ(Outcome(kind, bad), Outcome(Kind::kPortable, bad)) << "byte " << int{c} << " at " << at;
      }
    }
  }
}

// Each class of fault at every position of texts of every length: a foreign character, padding
// too early, a line break (which is skipped), a cut-off end, and text after the padding.
TEST(Base64Kernels, ErrorClassesAtEveryPositionAndLength) {
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    for (size_t n = 0; n <= 120; ++n) {
      const std::string text = Encode(RandomBytes(n, 100 + n));
      for (size_t at = 0; at <= text.size(); ++at) {
        std::vector<std::string> variants;
        for (const char* put : {"*", "=", "==", "\n", "\r\n", "\x80", " "}) {
          std::string replaced = text;
          if (at < text.size()) {
            replaced.replace(at, 1, put);
            variants.push_back(replaced);
          }
          std::string inserted = text;
          inserted.insert(at, put);
          variants.push_back(inserted);
        }
        variants.push_back(text.substr(0, at));
        variants.push_back(text.substr(0, at) + "Zg==" + text.substr(at));
        for (const auto& v : variants) {
          ASSERT_EQ(Outcome(kind, v), Outcome(Kind::kPortable, v))
              << "length " << n << " at " << at << ": " << testing::PrintToString(v);
        }
      }
    }
  }
}

// The largest block, with one fault placed around each step boundary of the wide kernel.
TEST(Base64Kernels, FullBlockFaultsNearStepBoundaries) {
  const std::string text = Encode(RandomBytes(65536, 9));
  for (Kind kind : VectorKinds()) {
    SCOPED_TRACE(Name(kind));
    for (size_t step = 0; step + 64 <= text.size(); step += 4096 + 32) {
      for (size_t d = 0; d < 40; ++d) {
        std::string bad = text;
        bad[step + d] = '-';
        const std::string expected = "error:illegal base64 data at input byte " + std::to_string(step + d);
        ASSERT_EQ(Outcome(kind, bad), expected);
        ASSERT_EQ(Outcome(Kind::kPortable, bad), expected);
      }
    }
  }
}

}  // namespace
}  // namespace tv::base64::kernels
