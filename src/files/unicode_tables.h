#pragma once
// The two Unicode properties that safe names need.

namespace tv::files {

// White space as Unicode's White_Space property has it (the Latin-1 ones and the 17 beyond).
bool IsUnicodeSpace(char32_t r);

// The simple upper-case mapping for every code point whose upper case is an ASCII letter (a-z,
// U+0131 dotless i, U+017F long s); every other code point comes back unchanged. Enough for
// comparing with ASCII names: a character whose upper case is not ASCII can never match anyway.
char32_t UpperToAscii(char32_t r);

// The invisible characters that change how a name looks without showing themselves: the
// bidirectional controls (U+202A-U+202E, U+2066-U+2069, U+200E, U+200F, U+061C), which can make
// "rechnung<U+202E>fdp.exe" read as "rechnungexe.pdf", and the zero-width ones (U+200B-U+200D,
// U+2060, U+FEFF).
bool IsHiddenFormatting(char32_t r);

}  // namespace tv::files
