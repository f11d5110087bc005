#include <gtest/gtest.h>

#include <string>

#include "base/ascii.h"
#include "base/hex.h"

namespace tv {
namespace {

// Every byte: only the 26 ASCII letters change case, and only they fold together.
TEST(Ascii, ChangesTheCaseOfAsciiLettersAlone) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool upper = b >= 'A' && b <= 'Z';
    const bool lower = b >= 'a' && b <= 'z';
    EXPECT_EQ(ascii::Lower(c), upper ? static_cast<char>(b + 32) : c) << b;
    EXPECT_EQ(ascii::Upper(c), lower ? static_cast<char>(b - 32) : c) << b;
  }
  EXPECT_EQ(ascii::Lower("HTTPS://Ä.Example"), "https://Ä.example");
  EXPECT_TRUE(ascii::EqualFold("Report.PDF", "report.pdf"));
  EXPECT_FALSE(ascii::EqualFold("Report.PDF", "report.pd"));
  EXPECT_FALSE(ascii::EqualFold("[", "{"));  // 0x5B and 0x7B differ only in the case bit
}

TEST(Hex, ValuesOfDigitsInEitherCase) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    int expected = -1;
    if (b >= '0' && b <= '9') expected = b - '0';
    if (b >= 'a' && b <= 'f') expected = b - 'a' + 10;
    if (b >= 'A' && b <= 'F') expected = b - 'A' + 10;
    EXPECT_EQ(hex::Value(c), expected) << b;
  }
  for (int v = 0; v < 16; ++v) EXPECT_EQ(hex::Value(hex::kLowerDigits[v]), v);
  EXPECT_EQ(std::string(hex::kLowerDigits), "0123456789abcdef");
}

}  // namespace
}  // namespace tv
