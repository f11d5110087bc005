/*
 * Reads JSON by moving one pointer through the text, with each call taking a value, key or bracket
 * from the front. Strings are scanned for their plain stretch first, and only what stops that scan
 * is decoded byte by byte. Skip passes over whole values with its own stack of brackets in place
 * of recursion. The first fault clears ok_, after which the reading calls return false. The
 * matching functions at the end find the field a key names when its letters differ in case.
 */
#include "base/json_reader.h"

#include "base/ascii.h"
#include "base/hex.h"
#include "base/json_scan.h"
#include "base/utf8.h"

namespace tv::json {
namespace {

inline bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The four hex digits after "\u"; -1 when they are not four hex digits.
int Hex4(const char* p, const char* end) {
  // Checked up front, so the loop cannot read past the end of the text.
  if (end - p < 4) return -1;
  int value = 0;
  for (int i = 0; i < 4; ++i) {
    const int h = hex::Value(p[i]);
    if (h < 0) return -1;
    // Each digit shifts the earlier ones up by four bits: "00e9" goes 0, 0, 14 and then 14 * 16 +
    // 9 = 233.
    value = value << 4 | h;
  }
  return value;
}

constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";

}  // namespace

Reader::Reader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

// Nothing sets ok_ back to true, so a caller may run a whole series of reads and check ok() once
// at the end.
bool Reader::Fail() {
  ok_ = false;
  return false;
}

void Reader::SkipSpaceSlow() {
  while (p_ != end_ && IsSpace(*p_)) ++p_;
}

bool Reader::Expect(char c) {
  SkipSpace();
  if (p_ == end_ || *p_ != c) return Fail();
  ++p_;
  return true;
}

// Decides on the first character alone. A 't' or 'n' only promises a literal, and the read that
// follows checks the rest of the word.
Type Reader::PeekSlow() {
  if (!ok_) return Type::kInvalid;
  SkipSpace();
  if (p_ == end_) {
    Fail();
    return Type::kInvalid;
  }
  switch (*p_) {
    case '{': return Type::kObject;
    case '[': return Type::kArray;
    case '"': return Type::kString;
    case 't':
    case 'f': return Type::kBool;
    case 'n': return Type::kNull;
    default:
      if (*p_ == '-' || IsDigit(*p_)) return Type::kNumber;
      Fail();
      return Type::kInvalid;
  }
}

bool Reader::Open(char bracket) {
  if (!ok_) return false;
  SkipSpace();
  if (p_ == end_ || *p_ != bracket) return Fail();
  // The 10000th open container still passes and the next one fails. Containers opened by Skip
  // count in the same depth_.
  if (++depth_ > kMaxDepth) return Fail();
  ++p_;
  // Tells NextItem not to expect a comma before the first item.
  first_ = true;
  return true;
}

bool Reader::BeginObject() { return Open('{'); }
bool Reader::BeginArray() { return Open('['); }
bool Reader::ReadKeySlow(std::string_view& key) {
  // A long key may still be plain, and is then still a view; one with escapes is decoded here.
  const char* start = p_ + 1;
  const size_t rest = static_cast<size_t>(end_ - start);
  if (const size_t plain = scan::ReaderPlainPrefix(start, rest); plain != rest && start[plain] == '"') {
    key = std::string_view(start, plain);
    p_ = start + plain + 1;
    return true;
  }
  // Decoded into the reader's own buffer, which the next key with escapes overwrites. That is why
  // a key holds only until the next NextMember.
  if (!ReadString(key_)) return false;
  key = key_;
  return true;
}

bool Reader::ReadString(std::string& out) {
  if (!ok_) return false;
  SkipSpace();
  if (p_ == end_ || *p_ != '"') return Fail();
  ++p_;
  // Most strings (all base64 blocks) hold nothing to decode: one scan, one copy.
  const size_t plain = scan::ReaderPlainPrefix(p_, static_cast<size_t>(end_ - p_));
  out.assign(p_, plain);
  p_ += plain;
  if (p_ != end_ && *p_ == '"') {
    ++p_;
    return true;
  }
  // The plain front is already in out, and the slow path appends from the byte that stopped the
  // scan.
  return ReadStringSlow(out);
}

const char* Reader::PlainStringStart() {
  if (!ok_) return nullptr;
  SkipSpace();
  if (p_ == end_ || *p_ != '"') return nullptr;
  return p_ + 1;
}

// Moves p_ only on success, so after false the same value can still be read with ReadString. The
// scan resumes behind the vouched bytes, which must not reach past the end of the text.
bool Reader::FinishPlainString(const char* start, size_t vouched, std::string_view& out) {
  const char* run = start + vouched;
  const char* stop = run + scan::ReaderPlainPrefix(run, static_cast<size_t>(end_ - run));
  if (stop == end_ || *stop != '"') return false;
  out = std::string_view(start, static_cast<size_t>(stop - start));
  p_ = stop + 1;
  return true;
}

// Each round deals with the one byte that stopped the scan, then copies the next plain run. It
// appends to out and never clears it.
bool Reader::ReadStringSlow(std::string& out) {
  for (;;) {
    if (p_ == end_) return Fail();
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (end_ - p_ < 2) return Fail();
      const char e = p_[1];
      p_ += 2;
      switch (e) {
        case '"':
        case '\\':
        case '/': out.push_back(e); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'u': {
          int r = Hex4(p_, end_);
          if (r < 0) return Fail();
          p_ += 4;
          if (r >= 0xD800 && r < 0xE000) {
            // Only a high surrogate directly followed by an escaped low one makes a character;
            // otherwise this escape alone becomes U+FFFD and the next one is read on its own.
            int low = -1;
            if (r < 0xDC00 && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') low = Hex4(p_ + 2, end_);
            if (low >= 0xDC00 && low < 0xE000) {
              r = 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00);
              p_ += 6;
            } else {
              r = utf8::kReplacement;
            }
          }
          utf8::Append(out, static_cast<char32_t>(r));
          break;
        }
        default: return Fail();
      }
    } else if (c < 0x20) {
      // JSON allows control characters in strings only as escapes.
      return Fail();
    } else if (c >= 0x80) {
      const utf8::Rune r = utf8::Decode(std::string_view(p_, static_cast<size_t>(end_ - p_)));
      // Size 1 marks a byte that is not valid UTF-8. A U+FFFD really present in the text takes
      // three bytes and is copied unchanged below.
      if (r.value == utf8::kReplacement && r.size == 1) {
        out.append(kReplacementUtf8);
      } else {
        out.append(p_, r.size);
      }
      p_ += r.size;
    }
    const size_t plain = scan::ReaderPlainPrefix(p_, static_cast<size_t>(end_ - p_));
    out.append(p_, plain);
    p_ += plain;
  }
}

// Accepts the same escapes as ReadStringSlow but builds no text, so surrogate pairs need no
// joining here.
bool Reader::SkipString() {
  // At the opening quote.
  ++p_;
  for (;;) {
    p_ += scan::ReaderPlainPrefix(p_, static_cast<size_t>(end_ - p_));
    if (p_ == end_) return Fail();
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (end_ - p_ < 2) return Fail();
      switch (p_[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't': p_ += 2; break;
        case 'u':
          if (Hex4(p_ + 2, end_) < 0) return Fail();
          // The backslash, the 'u' and four digits.
          p_ += 6;
          break;
        default: return Fail();
      }
    } else if (c < 0x20) {
      return Fail();
    } else {
      ++p_;  // any byte above 0x7f passes; strings are not checked for UTF-8 here
    }
  }
}

// Looks no further than the word: in "truex" the x is left over, and the next step fails on it.
bool Reader::ReadLiteral(std::string_view word) {
  if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return Fail();
  p_ += word.size();
  return true;
}

bool Reader::ReadBool(bool& out) {
  if (Peek() != Type::kBool) return Fail();
  // Peek has already passed any white space, so p_ stands on the literal's first letter.
  if (*p_ == 't') {
    if (!ReadLiteral("true")) return false;
    out = true;
  } else {
    if (!ReadLiteral("false")) return false;
    out = false;
  }
  return true;
}

bool Reader::ReadNull() {
  if (Peek() != Type::kNull) return Fail();
  return ReadLiteral("null");
}

// Follows the JSON grammar, so "-12.5e3" is taken whole while "1." and "-" fail. After a leading
// zero the integer part ends: "012" yields "0", and the digits left over fail at the next step. p_
// moves only once the number is complete.
bool Reader::ScanNumber(std::string_view& literal) {
  const char* start = p_;
  const char* p = p_;
  if (p != end_ && *p == '-') ++p;
  if (p == end_) return Fail();
  if (*p == '0') {
    ++p;
  } else if (IsDigit(*p)) {
    while (p != end_ && IsDigit(*p)) ++p;
  } else {
    return Fail();
  }
  if (p != end_ && *p == '.') {
    ++p;
    if (p == end_ || !IsDigit(*p)) return Fail();
    while (p != end_ && IsDigit(*p)) ++p;
  }
  if (p != end_ && (*p == 'e' || *p == 'E')) {
    ++p;
    if (p != end_ && (*p == '+' || *p == '-')) ++p;
    if (p == end_ || !IsDigit(*p)) return Fail();
    while (p != end_ && IsDigit(*p)) ++p;
  }
  p_ = p;
  literal = std::string_view(start, static_cast<size_t>(p - start));
  return true;
}

bool Reader::SkipKeyAndColon() {
  SkipSpace();
  if (p_ == end_ || *p_ != '"') return Fail();
  if (!SkipString()) return false;
  return Expect(':');
}

bool Reader::Skip() {
  if (!ok_) return false;
  // Where this call's brackets begin on the stack. The value is complete once the stack is back at
  // this size. For {"a":[1,2]} two brackets are pushed, then ']' and '}' pop them again.
  const size_t base = open_.size();
  for (;;) {
    // A value starts here.
    switch (Peek()) {
      case Type::kInvalid: return false;
      case Type::kObject:
      case Type::kArray: {
        const char bracket = *p_;
        if (++depth_ > kMaxDepth) return Fail();
        ++p_;
        SkipSpace();
        const char closer = bracket == '{' ? '}' : ']';
        // Empty containers end here, because the code below requires a key or a value after the
        // bracket. It is also why "[1,]" fails: after a comma a closing bracket is no value.
        if (p_ != end_ && *p_ == closer) {
          ++p_;
          --depth_;
          break;
        }
        open_.push_back(bracket);
        // Leaves p_ behind the colon, so the outer loop finds a value next, just as in an array.
        if (bracket == '{' && !SkipKeyAndColon()) return false;
        continue;
      }
      case Type::kString:
        if (!SkipString()) return false;
        break;
      case Type::kNumber: {
        std::string_view literal;
        if (!ScanNumber(literal)) return false;
        break;
      }
      case Type::kBool:
        if (!ReadLiteral(*p_ == 't' ? "true" : "false")) return false;
        break;
      case Type::kNull:
        if (!ReadLiteral("null")) return false;
        break;
    }
    // After a value: close what ends here, then go on with the next item.
    for (;;) {
      if (open_.size() == base) {
        first_ = false;
        return true;
      }
      SkipSpace();
      if (p_ == end_) return Fail();
      const bool object = open_.back() == '{';
      if (*p_ == (object ? '}' : ']')) {
        ++p_;
        --depth_;
        // The container just closed is itself a finished value, so the inner loop goes round again
        // for the one around it.
        open_.pop_back();
        continue;
      }
      if (*p_ != ',') return Fail();
      ++p_;
      if (object && !SkipKeyAndColon()) return false;
      break;
    }
  }
}

// Leftover text gives false without marking the reader as failed, so ok() alone does not reveal
// it.
bool Reader::End() {
  if (!ok_) return false;
  SkipSpace();
  return p_ == end_;
}

// Walks name and key side by side with separate positions, since one letter of the name may match
// several bytes of the key.
KeyMatch MatchKey(std::string_view key, std::string_view name) {
  if (key == name) return KeyMatch::kExact;
  size_t k = 0;
  for (const char n : name) {
    if (k == key.size()) return KeyMatch::kNone;
    const char c = key[k];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (ascii::Upper(c) != ascii::Upper(n)) return KeyMatch::kNone;
      ++k;
      continue;
    }
    // Two characters outside ASCII fold onto ASCII letters: long s and the Kelvin sign.
    const utf8::Rune r = utf8::Decode(key.substr(k));
    const char upper = ascii::Upper(n);
    if (!((upper == 'S' && r.value == 0x017F) || (upper == 'K' && r.value == 0x212A))) return KeyMatch::kNone;
    // Long s takes two bytes and the Kelvin sign three, against one letter of the name.
    k += r.size;
  }
  // A key with text left over, such as "names" against "name", is no match.
  return k == key.size() ? KeyMatch::kFolded : KeyMatch::kNone;
}

int FindFoldedField(std::string_view key, std::initializer_list<std::string_view> names) {
  int i = 0;
  for (const auto name : names) {
    // An exact match is passed over here, because FindField has already looked for one among all
    // names.
    if (MatchKey(key, name) == KeyMatch::kFolded) return i;
    ++i;
  }
  return -1;
}

}  // namespace tv::json
