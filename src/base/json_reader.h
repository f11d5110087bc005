#pragma once
// A pull reader for JSON text with the viewer's fixed reading settings. It validates everything it
// passes over, skipped members included, and never recurses, so hostile nesting costs neither
// stack nor more than the depth limit. Strings read invalid UTF-8 and lone surrogate escapes as
// U+FFFD. Any fault, of syntax or of type, makes the reader fail for good; the caller then
// drops the whole text.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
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
      if (IsDigit(c)) return Type::kNumber;
    }
    return PeekSlow();
  }

  // Objects: BeginObject, then `while (NextMember(key)) { read or skip the value }`, then check
  // ok(). NextMember consumes the closing brace when it returns false. The key is a view into the
  // text, or into the reader when it had escapes to decode; it holds until the next NextMember.
  bool BeginObject();
  bool NextMember(std::string_view& key) { return NextItem('}', true, &key); }
  // Arrays likewise: `while (NextElement()) { read or skip the element }`.
  bool BeginArray();
  bool NextElement() { return NextItem(']', false, nullptr); }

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
  // Integer literals only: no fraction, no exponent; no sign at all for unsigned fields.
  bool ReadUint32(uint32_t& out);
  bool ReadInt64(int64_t& out);

  // Validates and passes over one value of any type.
  bool Skip();

  // True when only white space is left after the top-level value.
  bool End();

 private:
  // Keys up to this long are looked for in place before the full string scan.
  static constexpr std::ptrdiff_t kShortKey = 16;
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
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
  // The members, elements, keys and integers of every message are read inline (below the class):
  // after each written block the reader runs with cold caches, where every call costs.
  bool NextItem(char closer, bool object, std::string_view* key);
  bool ReadKey(std::string_view& key);
  bool ReadKeySlow(std::string_view& key);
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

inline bool Reader::NextItem(char closer, bool object, std::string_view* key) {
  if (!ok_) return false;
  SkipSpace();
  if (p_ == end_) return Fail();
  if (*p_ == closer) {
    ++p_;
    --depth_;
    first_ = false;
    return false;
  }
  if (!first_) {
    if (*p_ != ',') return Fail();
    ++p_;
  }
  first_ = false;
  if (!object) return true;
  SkipSpace();
  if (p_ == end_ || *p_ != '"') return Fail();
  if (!ReadKey(*key)) return false;
  SkipSpace();
  if (p_ == end_ || *p_ != ':') return Fail();
  ++p_;
  return true;
}

inline bool Reader::ReadKey(std::string_view& key) {
  // At the opening quote. Keys are short and nearly always plain: they are read in place, without
  // a copy.
  const char* start = p_ + 1;
  const char* stop = start;
  while (stop != end_ && stop - start < kShortKey && !scan::ReaderStops(static_cast<unsigned char>(*stop))) ++stop;
  if (stop == end_ || *stop != '"') return ReadKeySlow(key);
  key = std::string_view(start, static_cast<size_t>(stop - start));
  p_ = stop + 1;
  return true;
}

inline bool Reader::ReadIntegerLiteral(bool& negative, uint64_t& magnitude) {
  if (Peek() != Type::kNumber) return Fail();
  const char* p = p_;
  negative = *p == '-';
  if (negative) ++p;
  if (p == end_ || !IsDigit(*p)) return Fail();
  magnitude = 0;
  if (*p == '0') {
    // A leading zero is the whole integer part; a digit after it is a fault the caller's next
    // step finds, as with any other number.
    ++p;
  } else {
    for (; p != end_ && IsDigit(*p); ++p) {
      if (__builtin_mul_overflow(magnitude, 10, &magnitude) ||
          __builtin_add_overflow(magnitude, static_cast<uint64_t>(*p - '0'), &magnitude)) {
        return Fail();
      }
    }
  }
  if (p != end_ && (*p == '.' || *p == 'e' || *p == 'E')) return Fail();
  p_ = p;
  return true;
}

inline bool Reader::ReadUint32(uint32_t& out) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ReadIntegerLiteral(negative, magnitude)) return false;
  // No sign at all, not even on zero.
  if (negative || magnitude > std::numeric_limits<uint32_t>::max()) return Fail();
  out = static_cast<uint32_t>(magnitude);
  return true;
}

inline bool Reader::ReadInt64(int64_t& out) {
  bool negative = false;
  uint64_t magnitude = 0;
  if (!ReadIntegerLiteral(negative, magnitude)) return false;
  const uint64_t limit = uint64_t{std::numeric_limits<int64_t>::max()} + (negative ? 1 : 0);
  if (magnitude > limit) return Fail();
  out = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  return true;
}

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
