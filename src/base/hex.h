#pragma once
// Hexadecimal digits as JSON's \u escapes and URL percent escapes use them.

namespace tv::hex {

// The digits in lower case, as the JSON writer spells its escapes.
inline constexpr char kLowerDigits[] = "0123456789abcdef";

// The value of one hex digit in either case, or -1 for any other character.
constexpr int Value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace tv::hex
