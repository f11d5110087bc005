/*
 * Classifies and maps single code points by fixed comparisons, with no locale and no stored state.
 */
#include "files/unicode_tables.h"

namespace tv::files {

bool IsUnicodeSpace(char32_t r) {
  // Settles everything up to U+00FF, so the checks below concern larger values only.
  if (r <= 0xFF) {
    return r == ' ' || (r >= '\t' && r <= '\r') || r == 0x85 || r == 0xA0;
  }
  if (r >= 0x2000 && r <= 0x200A) return true;
  switch (r) {
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000: return true;
    default: return false;
  }
}

char32_t UpperToAscii(char32_t r) {
  // The distance is 32: 'k' (0x6B) becomes 'K' (0x4B).
  if (r >= 'a' && r <= 'z') return r - ('a' - 'A');
  if (r == 0x0131) return 'I';  // LATIN SMALL LETTER DOTLESS I
  if (r == 0x017F) return 'S';  // LATIN SMALL LETTER LONG S
  return r;
}

bool IsHiddenFormatting(char32_t r) {
  return (r >= 0x202A && r <= 0x202E) || (r >= 0x2066 && r <= 0x2069) || (r >= 0x200B && r <= 0x200F) || r == 0x061C ||
         r == 0x2060 || r == 0xFEFF;
}

}  // namespace tv::files
