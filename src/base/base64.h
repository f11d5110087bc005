#pragma once
// Standard base64 (alphabet with '+' and '/', '=' padding). The decoder skips carriage returns and
// line feeds anywhere and reports malformed input as "illegal base64 data at input byte N", with N
// the position the page's own tooling reports for the same text.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/block_buffer.h"
#include "base/error.h"

namespace tv::base64 {

// The 64 characters in the order of the values they stand for.
inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Length of the padded encoding of n bytes.
constexpr size_t EncodedLength(size_t n) { return (n + 2) / 3 * 4; }

std::string Encode(std::string_view bytes);
// Appends the encoding of bytes to out.
void EncodeTo(std::string_view bytes, std::string& out);

// Padding is required; bits beyond the last whole byte of a padded quantum are ignored.
[[nodiscard]] Result<std::string> Decode(std::string_view text);
// Decodes text into out, replacing what out held but keeping its room, so that a buffer used for
// block after block is allocated once. On failure out holds the bytes before the fault.
[[nodiscard]] Status DecodeTo(std::string_view text, BlockBuffer& out);

// Decoding in two steps, for a text whose end is not known yet: DecodeRun decodes the run of
// whole alphabet groups at the front of text that the vector kernel takes (those characters need no
// other look), into out, and returns how many characters it took. DecodeRest then decodes the
// whole text, its first done characters being those of the run, exactly as DecodeTo would.
size_t DecodeRun(std::string_view text, BlockBuffer& out);
[[nodiscard]] Status DecodeRest(std::string_view text, size_t done, BlockBuffer& out);

// For a text that decodes without error and holds no line break: whether encoding what it decodes
// to gives the text back, that is, no bit beyond the last whole byte of its padded quantum is set.
bool PaddingBitsClear(std::string_view text);

}  // namespace tv::base64
