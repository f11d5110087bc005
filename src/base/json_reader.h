#pragma once
// A pull reader for JSON text with the viewer's fixed reading settings. It validates everything it
// passes over, skipped members included, and never recurses, so hostile nesting costs neither
// stack nor more than the depth limit. Strings read invalid UTF-8 and lone surrogate escapes as
// U+FFFD. Any fault, of syntax or of type, makes the reader fail for good; the caller then
// drops the whole text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "base/json_scan.h"

namespace tv::json {

// Deepest nesting of arrays and objects a text may have.
inline constexpr size_t kMaxDepth = 10000;

enum class Type { kInvalid, kObject, kArray, kString, kNumber, kBool, kNull };

class Reader {
 public:
  explicit Reader(std::string_view text);

  bool ok() const { return ok_; }
  // Marks the text invalid; returns false for the caller's convenience.
  bool Fail();

  // Type of the next value without consuming it; kInvalid (and failure) when none starts here.
  Type Peek() {
    // A member's value nearly always starts right after its colon.
    if (ok_ && p_ != end_) {
      const char c = *p_;
      if (c == '"') return Type::kString;
      if (c == '{') return Type::kObject;
      if (c >= '0' && c <= '9') return Type::kNumber;
    }
    return PeekSlow();
  }

  // Objects: BeginObject, then `while (NextMember(key)) { read or skip the value }`, then check
  // ok(). NextMember consumes the closing brace when it returns false. The key is a view into the
  // text, or into the reader when it had escapes to decode; it holds until the next NextMember.
  bool BeginObject();
  bool NextMember(std::string_view& key) {
    // The usual member, a short plain key right where the last value ended, is read inline; all
    // else (blanks, escapes, the closing brace, faults) takes the full path from the start.
    if (ok_) {
      const char* p = p_;
      if (!first_ && p != end_ && *p == ',') ++p;
      if ((first_ || p != p_) && p != end_ && *p == '"') {
        const char* start = p + 1;
        const char* stop = start;
        while (stop != end_ && stop - start < kShortKey && !scan::ReaderStops(static_cast<unsigned char>(*stop)))
          ++stop;
        if (end_ - stop >= 2 && stop[0] == '"' && stop[1] == ':') {
          key = std::string_view(start, static_cast<size_t>(stop - start));
          p_ = stop + 2;
          first_ = false;
          return true;
        }
      }
    }
    return NextItem('}', true, &key);
  }
  // Arrays likewise: `while (NextElement()) { read or skip the element }`.
  bool BeginArray();
  bool NextElement();

  // Typed reads fail when the next value has another type or does not fit.
  bool ReadString(std::string& out);  // replaces out
  // Takes the next value when it is a string with nothing to decode (no escape, no byte outside
  // ASCII) and gives it as a view into the text. Otherwise consumes nothing, and does not fail.
  // First it hands the text after the opening quote to vouch, which returns how many bytes at its
  // front it has found plain itself (at most all of them); those are not scanned again.
  template <class Vouch>
  bool ReadPlainString(std::string_view& out, Vouch&& vouch) {
    const char* start = PlainStringStart();
    if (start == nullptr) return false;
    return FinishPlainString(start, vouch(std::string_view(start, static_cast<size_t>(end_ - start))), out);
  }
  bool ReadBool(bool& out);
  bool ReadNull();
  // Integer literals only: no fraction, no exponent; no sign at all for unsigned fields. Short
  // literals without a sign, which cannot overflow, are read inline; all else takes the full path.
  bool ReadUint32(uint32_t& out) {
    uint64_t value = 0;
    if (!ReadShortUnsigned(9, value)) return ReadUint32Slow(out);
    out = static_cast<uint32_t>(value);
    return true;
  }
  bool ReadInt64(int64_t& out) {
    uint64_t value = 0;
    if (!ReadShortUnsigned(18, value)) return ReadInt64Slow(out);
    out = static_cast<int64_t>(value);
    return true;
  }

  // Validates and passes over one value of any type.
  bool Skip();

  // True when only white space is left after the top-level value.
  bool End();

 private:
  static constexpr std::ptrdiff_t kShortKey = 16;
  // Takes an integer literal of at most maxDigits digits, without sign, fraction or exponent;
  // consumes nothing and returns false for any other text.
  bool ReadShortUnsigned(std::ptrdiff_t maxDigits, uint64_t& value) {
    if (!ok_ || p_ == end_) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const char* p = p_;
    if (!digit(*p)) return false;
    if (*p == '0') {
      ++p;
    } else {
      for (; p != end_ && digit(*p) && p - p_ < maxDigits; ++p) value = value * 10 + static_cast<uint64_t>(*p - '0');
    }
    if (p != end_ && (digit(*p) || *p == '.' || *p == 'e' || *p == 'E')) return false;
    p_ = p;
    return true;
  }
  bool ReadUint32Slow(uint32_t& out);
  bool ReadInt64Slow(int64_t& out);
  // Most values follow their comma or colon directly: that case stays inline.
  void SkipSpace() {
    if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ') return;
    SkipSpaceSlow();
  }
  void SkipSpaceSlow();
  Type PeekSlow();
  // An integer literal's sign and magnitude; fails on a fraction, an exponent or more than 64 bits.
  bool ReadIntegerLiteral(bool& negative, uint64_t& magnitude);
  bool Expect(char c);
  bool Open(char bracket);
  bool NextItem(char closer, bool object, std::string_view* key);
  bool ReadKey(std::string_view& key);
  bool SkipKeyAndColon();
  bool ReadStringSlow(std::string& out);
  // After the opening quote of the next string, or null (nothing consumed) when none starts here.
  const char* PlainStringStart();
  bool FinishPlainString(const char* start, size_t vouched, std::string_view& out);
  bool SkipString();
  bool ReadLiteral(std::string_view word);
  // Validates a number and returns its text.
  bool ScanNumber(std::string_view& literal);

  const char* p_;
  const char* end_;
  bool ok_ = true;
  // Whether the innermost open container has had no item yet.
  bool first_ = false;
  size_t depth_ = 0;
  std::string open_;  // brackets opened by Skip, innermost last
  std::string key_;   // the last key, when it had to be decoded
};

// How a key read from a text names a field.
enum class KeyMatch { kNone, kFolded, kExact };

// Compares a key with an ASCII field name: exactly, or else under Unicode simple case folding
// (so U+017F matches 's' and U+212A matches 'k').
KeyMatch MatchKey(std::string_view key, std::string_view name);

// Index of the first field a key names under folding; -1 for none.
int FindFoldedField(std::string_view key, std::initializer_list<std::string_view> names);

// Index of the field a key names: an exact match wins, else the first folded match; -1 for none.
inline int FindField(std::string_view key, std::initializer_list<std::string_view> names) {
  // The page sends its keys as they are named, so the exact match is looked for first, inline:
  // the names are constants at every call, which turns each comparison into a word or two.
  int i = 0;
  for (const auto name : names) {
    if (key == name) return i;
    ++i;
  }
  return FindFoldedField(key, names);
}

}  // namespace tv::json
