#pragma once
// UTF-8 the way the page bridge's JSON settings read it: every byte that does not start a valid,
// shortest-form sequence of a scalar value counts as one U+FFFD of its own.

#include <cstddef>
#include <string>
#include <string_view>

namespace tv::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

struct Rune {
  char32_t value;  // kReplacement for an invalid byte
  size_t size;     // bytes used: 1 for an invalid byte, 0 only for empty input
};

// The first character of s.
Rune Decode(std::string_view s);

// Appends the UTF-8 form of r; surrogates and values above U+10FFFF become U+FFFD.
void Append(std::string& out, char32_t r);

}  // namespace tv::utf8
