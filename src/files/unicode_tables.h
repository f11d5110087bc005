#pragma once
// The two Unicode properties that safe names need.

namespace tv::files {

// White space as Unicode's White_Space property has it (the Latin-1 ones and the 17 beyond).
bool IsUnicodeSpace(char32_t r);

// The simple upper-case mapping for every code point whose upper case is an ASCII letter (a-z,
// U+0131 dotless i, U+017F long s); every other code point comes back unchanged. Enough for
// comparing with ASCII names: a character whose upper case is not ASCII can never match anyway.
char32_t UpperToAscii(char32_t r);

}  // namespace tv::files
