#include "files/safe_name.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/utf8.h"
#include "files/reserved_names.h"
#include "files/unicode_tables.h"

namespace tv::files {
namespace {

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out.append(piece);
  return out;
}

// Expected names cross-checked against an independent implementation built on Go's unicode and
// unicode/utf8 packages (octal escapes are raw bytes, so invalid UTF-8 can be written down).
TEST(SafeName, HostileAndOrdinaryNames) {
  using namespace std::string_literals;  // some inputs hold NUL bytes
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"con"s, "_con"s},
      {"report.pdf"s, "report.pdf"s},
      {"../../etc/passwd"s, "passwd"s},
      {"/etc/shadow"s, "shadow"s},
      {"C:\\Users\\x\\report.pdf"s, "report.pdf"s},
      {"..\\..\\boot.ini"s, "boot.ini"s},
      {"dir/"s, "datei"s},
      {"dir\\"s, "datei"s},
      {".."s, "datei"s},
      {"."s, "datei"s},
      {"a/.."s, "datei"s},
      {"a:b|c\077d*e.txt"s, "a_b_c_d_e.txt"s},
      {"<x>\"y\".txt"s, "_x__y_.txt"s},
      {"a\011b\012c\377d"s, "a_b_c_d"s},  // tab, line feed, invalid byte
      {"\000\001\037\177\302\200\302\237.txt"s, "______.txt"s},  // C0, DEL and C1 controls
      {""s, "datei"s},
      {"..."s, "datei"s},
      {" . "s, "datei"s},
      {"___"s, "datei"s},
      {"\077*"s, "datei"s},
      {"report. . "s, "report"s},
      {".profile"s, ".profile"s},
      {"  spaced  "s, "spaced"s},
      {"\302\240\343\200\200name\342\200\250\342\201\237"s, "name"s},  // NBSP, U+3000, U+2028, U+205F
      {"name.\343\200\200."s, "name.\343\200\200"s},  // only dots and blanks go at the end
      {"tab\011"s, "tab_"s},
      {"\302\205lead"s, "_lead"s},  // U+0085 is a control first
      {"CON.txt"s, "_CON.txt"s},
      {"com1.tar.gz"s, "_com1.tar.gz"s},
      {"conout$.log"s, "_conout$.log"s},
      {"conin$"s, "_conin$"s},
      {"nul."s, "_nul"s},
      {"con .txt"s, "_con .txt"s},
      {"con\302\240.txt"s, "_con\302\240.txt"s},  // NBSP before the dot
      {"  aux  "s, "_aux"s},
      {"PrN"s, "_PrN"s},
      {"lpt9.x"s, "_lpt9.x"s},
      {"com0"s, "com0"s},
      {"lpt10"s, "lpt10"s},
      {"console.txt"s, "console.txt"s},
      {"co\305\204sole"s, "co\305\204sole"s},  // n with acute: no ASCII upper case
      {"\304\261"s, "\304\261"s},  // dotless i alone
      {"c\305\277n"s, "c\305\277n"s},  // long s: upper case S, but no device name has one
      {"nu\304\272"s, "nu\304\272"s},  // l with acute
      {"aux\304\261"s, "aux\304\261"s},
      {"\304\261\304\261"s, "\304\261\304\261"s},
      {"con\304\261n$"s, "_con\304\261n$"s},  // dotless i upper-cases to I
      {"CON\304\261N$.txt"s, "_CON\304\261N$.txt"s},
      {"conout\305\277"s, "conout\305\277"s},  // long s upper-cases to S: CONOUTS is free
      {"prn.\304\261"s, "_prn.\304\261"s},  // only the part before the first dot counts
      {"Lpt\304\261"s, "Lpt\304\261"s},  // LPTI
      {"LPT\302\271"s, "LPT\302\271"s},  // superscript one is no digit 1
      {"com\357\274\221"s, "com\357\274\221"s},  // fullwidth digit one
      {"\342\204\252on"s, "\342\204\252on"s},  // Kelvin sign is upper case already
      {"\305\277"s, "\305\277"s},
      {"c\304\261n"s, "c\304\261n"s},  // CIN
      {"n\303\274l"s, "n\303\274l"s},  // u umlaut
      {"COM1 "s, "_COM1"s},
      {"COM1."s, "_COM1"s},
      {"COM1..txt"s, "_COM1..txt"s},
      {".con"s, ".con"s},
      {"_con"s, "_con"s},
      {"con_"s, "con_"s},
      {"\304\260con"s, "\304\260con"s},  // capital I with dot
      {"\300\257..\300\257etc"s, "__..__etc"s},  // overlong slash
      {"\355\240\200x"s, "___x"s},  // encoded surrogate
      {"\364\220\200\200"s, "datei"s},  // above U+10FFFF
      {"a\342\202"s, "a__"s},  // truncated sequence
      {"\357\277\275"s, "datei"s},  // a real U+FFFD
      {"\342\202\254\377"s, "\342\202\254_"s},
      {"emoji\360\237\230\200.png"s, "emoji\360\237\230\200.png"s},
      {"\303\204\303\226\303\234\303\244\303\266\303\274\303\237.txt"s,
       "\303\204\303\226\303\234\303\244\303\266\303\274\303\237.txt"s},
      {"-rf"s, "-rf"s},
      {"~"s, "~"s},
      {"$HOME"s, "$HOME"s},
      {"`id`"s, "`id`"s},
      {"a;b&c"s, "a;b&c"s},
      {". .hidden"s, ". .hidden"s},
      {"a\342\200\256bc.exe"s, "a_bc.exe"s},  // a right-to-left override would disguise the extension
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(SafeName(input), expected) << "input: " << input;
  }
}

TEST(SafeName, ShorteningKeepsShortExtensionsAndWholeCharacters) {
  struct Case {
    const char* label;
    std::string input;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"extension kept", Repeat("a", 250) + ".txt", Repeat("a", 196) + ".txt"},
      {"31-byte extension dropped", Repeat("a", 250) + "." + Repeat("b", 30), Repeat("a", 200)},
      {"20-byte extension kept", Repeat("a", 190) + "." + Repeat("e", 19), Repeat("a", 180) + "." + Repeat("e", 19)},
      {"21-byte extension cut with the rest", Repeat("a", 190) + "." + Repeat("e", 20),
       Repeat("a", 190) + "." + Repeat("e", 9)},
      {"cut inside a two-byte character", Repeat("a", 199) + Repeat("\303\251", 10), Repeat("a", 199)},
      {"cut inside a three-byte character", Repeat("\342\202\254", 100) + ".txt", Repeat("\342\202\254", 65) + ".txt"},
      {"cut inside a four-byte character", Repeat("a", 198) + Repeat("\360\237\230\200", 2), Repeat("a", 198)},
      {"only two-byte characters", Repeat("\303\251", 150), Repeat("\303\251", 100)},
      {"exactly 200 bytes", Repeat("a", 200), Repeat("a", 200)},
      {"201 bytes", Repeat("a", 201), Repeat("a", 200)},
      {"trailing dots trimmed before the cut", Repeat("a", 200) + "....   ", Repeat("a", 200)},
      {"leading blanks trimmed before the cut", Repeat(" ", 10) + Repeat("a", 300), Repeat("a", 200)},
      {"reserved after the cut: 201 bytes", "con." + Repeat("x", 250), "_con." + Repeat("x", 196)},
      {"ideographic spaces before the dot", "con" + Repeat("\343\200\200", 70) + ".txt",
       "_con" + Repeat("\343\200\200", 64) + ".txt"},
      {"300 invalid bytes", Repeat("\377", 300), "datei"},
      {"300 dots", Repeat(".", 300), "datei"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SafeName(c.input), c.expected) << c.label;
  }
}

TEST(SafeName, EveryReservedDeviceNameInAnyCase) {
  std::vector<std::string> reserved = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (char n = '1'; n <= '9'; ++n) {
    reserved.push_back(std::string("COM") + n);
    reserved.push_back(std::string("LPT") + n);
  }
  ASSERT_EQ(reserved.size(), 24u);
  for (const auto& name : reserved) {
    EXPECT_TRUE(IsReservedName(name)) << name;
    const std::string lower = ascii::Lower(name);
    EXPECT_EQ(SafeName(lower), "_" + lower);
    EXPECT_EQ(SafeName(name + ".tar.gz"), "_" + name + ".tar.gz");
  }
  for (const char* name : {"COM0", "LPT0", "COM10", "LPT", "CONIN", "CONOUT", "con", ""}) {
    EXPECT_FALSE(IsReservedName(name)) << name;
  }
}

// The complete lists for every code point, taken from Go's unicode.IsSpace and unicode.ToUpper.
TEST(UnicodeTables, WhiteSpaceAndUpperCaseToAsciiForEveryCodePoint) {
  const std::vector<char32_t> spaces = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085, 0x00A0, 0x1680,
                                        0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                        0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::vector<std::pair<char32_t, char32_t>> toAscii = {{0x0131, 'I'}, {0x017F, 'S'}};
  for (char32_t c = 'a'; c <= 'z'; ++c) toAscii.emplace_back(c, c - 'a' + 'A');

  std::vector<bool> isSpace(0x110000);
  for (char32_t r : spaces) isSpace[r] = true;
  std::vector<char32_t> upper(0x110000);
  for (char32_t r = 0; r < upper.size(); ++r) upper[r] = r;
  for (auto [from, to] : toAscii) upper[from] = to;

  size_t spaceCount = 0;
  for (char32_t r = 0; r <= 0x10FFFF; ++r) {
    const bool space = IsUnicodeSpace(r);
    if (space) ++spaceCount;
    ASSERT_EQ(space, isSpace[r]) << std::hex << uint32_t{r};
    ASSERT_EQ(uint32_t{UpperToAscii(r)}, uint32_t{upper[r]}) << std::hex << uint32_t{r};
  }
  EXPECT_EQ(spaceCount, spaces.size());
}

// Characters that change how a name reads without showing themselves: every bidirectional
// control and zero-width character becomes one underscore, wherever it stands; neighbours of
// them in the code charts stay.
TEST(SafeName, InvisibleFormattingBecomesUnderscores) {
  const std::vector<char32_t> hidden = {0x202A, 0x202B, 0x202C, 0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069,
                                        0x200E, 0x200F, 0x061C, 0x200B, 0x200C, 0x200D, 0x2060, 0xFEFF};
  auto utf8Of = [](char32_t r) {
    std::string out;
    utf8::Append(out, r);
    return out;
  };
  for (char32_t r : hidden) {
    const std::string c = utf8Of(r);
    EXPECT_EQ(SafeName("rechnung" + c + "fdp.exe"), "rechnung_fdp.exe") << std::hex << uint32_t{r};
    EXPECT_EQ(SafeName(c + "a.txt"), "_a.txt") << std::hex << uint32_t{r};
    EXPECT_EQ(SafeName("a.txt" + c), "a.txt_") << std::hex << uint32_t{r};
    EXPECT_EQ(SafeName(c + c), "datei") << std::hex << uint32_t{r};
  }
  for (char32_t r : {char32_t{0x061B}, char32_t{0x2061}, char32_t{0x2065}, char32_t{0x206A}, char32_t{0xFEFE}}) {
    const std::string name = "a" + utf8Of(r) + "b.txt";
    EXPECT_EQ(SafeName(name), name) << std::hex << uint32_t{r};
  }

  std::vector<bool> isHidden(0x110000);
  for (char32_t r : hidden) isHidden[r] = true;
  for (char32_t r = 0; r <= 0x10FFFF; ++r) ASSERT_EQ(IsHiddenFormatting(r), isHidden[r]) << std::hex << uint32_t{r};
}

}  // namespace
}  // namespace tv::files
