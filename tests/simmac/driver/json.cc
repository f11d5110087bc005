/*
 * Turns JSON text into a tree of Json values and back into compact text. Json::Parse hands the
 * text to a recursive-descent Parser, which writes straight into the private fields of each value
 * and keeps its place in one shared position. A failure at any depth passes up as false and ends
 * as nullopt, so callers get a whole tree or nothing. Lookups in the finished tree don't fail:
 * what is missing comes back as one shared null value, so they can be chained.
 */
#include "driver/json.h"

#include <cstdio>
#include <cstdlib>

namespace simmac::driver {

class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // A value followed by anything but white space is refused, so "1 2" gives nullopt and not 1.
  std::optional<Json> parseAll() {
    Json value;
    if (!parseValue(value, 0)) return std::nullopt;
    skipSpace();
    if (pos_ != text_.size()) return std::nullopt;
    return value;
  }

 private:
  void skipSpace() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  // Moves on only when the whole word matches, so the caller can try the next word from the same
  // place. Near the end substr yields a shorter piece, which doesn't match.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  // Expects out to be freshly constructed: null returns without touching it, and false sets the
  // type but relies on bool_ still being false. The depth limit bounds the recursion, so deeply
  // nested input fails instead of exhausting the stack.
  bool parseValue(Json& out, int depth) {
    if (depth > 200) return false;
    skipSpace();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '{') return parseObject(out, depth);
    if (c == '[') return parseArray(out, depth);
    if (c == '"') {
      out.type_ = Json::Type::String;
      return parseString(out.text_);
    }
    if (literal("null")) return true;
    if (literal("true")) {
      out.type_ = Json::Type::Bool;
      out.bool_ = true;
      return true;
    }
    if (literal("false")) {
      out.type_ = Json::Type::Bool;
      return true;
    }
    return parseNumber(out);
  }

  // Gathers every character that can occur in a number and then requires strtod to use them all:
  // "1-2" is gathered whole, strtod stops at the minus, and the value is refused. The copy is
  // needed because strtod wants a terminated string. An unknown word gathers nothing and fails
  // here too.
  bool parseNumber(Json& out) {
    size_t start = pos_;
    while (pos_ < text_.size() && std::string_view("+-0123456789.eE").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
    if (start == pos_) return false;
    std::string number(text_.substr(start, pos_ - start));
    char* end = nullptr;
    out.number_ = std::strtod(number.c_str(), &end);
    out.type_ = Json::Type::Number;
    return end != nullptr && *end == '\0';
  }

  // Picks the shortest form for the code point. For U+00E4 the top bits give C0 | 3 = C3 and the
  // low six bits 80 | 24 = A4.
  static void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  // Moves past the four characters even when they turn out not to be hex digits, so a caller that
  // wants to go on must restore pos_ itself.
  bool hex4(unsigned long& value) {
    if (pos_ + 4 > text_.size()) return false;
    std::string digits(text_.substr(pos_, 4));
    char* end = nullptr;
    value = std::strtoul(digits.c_str(), &end, 16);
    pos_ += 4;
    return end != nullptr && *end == '\0';
  }

  // Starts on the opening quote and ends just after the closing one; text that runs out before it
  // fails. Bytes outside escapes are copied unchanged, which lets UTF-8 pass through.
  bool parseString(std::string& out) {
    ++pos_;  // opening quote
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) return false;
      char e = text_[pos_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          unsigned long cp = 0;
          if (!hex4(cp)) return false;
          // Characters above U+FFFF come as two escapes. For D83D and DE00 the sum is 10000 + (3D
          // << 10) + 200 = 1F600 in hex.
          if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            size_t save = pos_;
            pos_ += 2;
            unsigned long low = 0;
            if (hex4(low) && low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            } else {
              // The second escape was no low surrogate, so the position goes back and the main
              // loop reads that escape on its own.
              pos_ = save;
            }
          }
          appendUtf8(out, cp);
          break;
        }
        default: return false;
      }
    }
    return false;
  }

  // The empty array is handled first because the loop demands a value after the bracket and after
  // each comma; that is also why "[1,]" fails.
  bool parseArray(Json& out, int depth) {
    out.type_ = Json::Type::Array;
    ++pos_;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      Json item;
      if (!parseValue(item, depth + 1)) return false;
      out.items_.push_back(std::move(item));
      skipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == ']') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  bool parseObject(Json& out, int depth) {
    out.type_ = Json::Type::Object;
    ++pos_;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return false;
      std::string key;
      if (!parseString(key)) return false;
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return false;
      ++pos_;
      Json value;
      if (!parseValue(value, depth + 1)) return false;
      // A repeated key is stored again, not merged. Lookups then find the first one, while dump
      // writes both.
      out.members_.emplace_back(std::move(key), std::move(value));
      skipSpace();
      if (pos_ >= text_.size()) return false;
      if (text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      return false;
    }
  }

  std::string_view text_;
  size_t pos_ = 0;
};

std::optional<Json> Json::Parse(std::string_view text) { return Parser(text).parseAll(); }

// Allocated once and not freed, so references to it stay good even while static objects are being
// destroyed at exit.
const Json& Json::empty() {
  static const Json* nothing = new Json;
  return *nothing;
}

// Tells a member that is present with the value null from one that is absent; operator[] returns a
// null value for both.
bool Json::has(std::string_view key) const {
  for (const auto& [k, v] : members_) {
    if (k == key) return true;
  }
  return false;
}

// Searches in member order, and a value that is no object has no members to find. The reference
// points into this value, so it must not outlive it.
const Json& Json::operator[](std::string_view key) const {
  for (const auto& [k, v] : members_) {
    if (k == key) return v;
  }
  return empty();
}

// The int overload turns a negative index into a very large one, which ends in the null value here
// as well.
const Json& Json::operator[](size_t index) const { return index < items_.size() ? items_[index] : empty(); }

namespace {
std::string quote(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}
}  // namespace

std::string Json::dump() const {
  switch (type_) {
    case Type::Null: return "null";
    case Type::Bool: return bool_ ? "true" : "false";
    case Type::Number: {
      char text[40];
      // Seventeen significant digits are enough to read the same double back, at the price of 0.1
      // printing as 0.10000000000000001; whole numbers such as 5 stay short.
      std::snprintf(text, sizeof text, "%.17g", number_);
      return text;
    }
    case Type::String: return quote(text_);
    case Type::Array: {
      std::string out = "[";
      for (size_t i = 0; i < items_.size(); ++i) {
        if (i > 0) out += ',';
        out += items_[i].dump();
      }
      return out + "]";
    }
    case Type::Object: {
      std::string out = "{";
      for (size_t i = 0; i < members_.size(); ++i) {
        if (i > 0) out += ',';
        out += quote(members_[i].first);
        out += ':';
        out += members_[i].second.dump();
      }
      return out + "}";
    }
  }
  return "null";
}

}  // namespace simmac::driver
