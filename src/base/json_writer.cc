#include "base/json_writer.h"

#include <charconv>

#include "base/hex.h"
#include "base/json_scan.h"
#include "base/utf8.h"

namespace tv::json {
namespace {

void AppendUnicodeEscape(std::string& out, unsigned code) {
  const char escape[6] = {'\\',
                          'u',
                          hex::kLowerDigits[(code >> 12) & 15],
                          hex::kLowerDigits[(code >> 8) & 15],
                          hex::kLowerDigits[(code >> 4) & 15],
                          hex::kLowerDigits[code & 15]};
  out.append(escape, 6);
}

// One ASCII byte that the plain scan stopped at.
void AppendEscapedAscii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out.append("\\\""); return;
    case '\\': out.append("\\\\"); return;
    case '\b': out.append("\\b"); return;
    case '\f': out.append("\\f"); return;
    case '\n': out.append("\\n"); return;
    case '\r': out.append("\\r"); return;
    case '\t': out.append("\\t"); return;
    default: AppendUnicodeEscape(out, c); return;
  }
}

// Appends the plain run at the front of [p, p + n) to out and returns its length. Where the string
// can grow without clearing its new room, the run is copied while it is scanned; the room past it
// is cut off again.
size_t AppendPlainRun(std::string& out, const char* p, size_t n) {
#if defined(__cpp_lib_string_resize_and_overwrite)
  // The size handed to the callback is not used: libstdc++ 12 passes the new capacity there when
  // the string grows.
  const size_t old = out.size();
  size_t plain = 0;
  out.resize_and_overwrite(old + n, [&](char* buf, size_t) {
    plain = scan::CopyWriterPlainPrefix(p, n, buf + old);
    return old + plain;
  });
  return plain;
#else
  const size_t plain = scan::WriterPlainPrefix(p, n);
  out.append(p, plain);
  return plain;
#endif
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    const size_t plain = AppendPlainRun(out, p, n);
    p += plain;
    n -= plain;
    if (n == 0) break;
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x80) {
      AppendEscapedAscii(out, c);
      ++p;
      --n;
      continue;
    }
    const utf8::Rune r = utf8::Decode(std::string_view(p, n));
    if (r.value == utf8::kReplacement && r.size == 1) {
      out.append("\\ufffd");
    } else if (r.value == 0x2028 || r.value == 0x2029) {
      // Line separators end a line inside a script, though not inside JSON.
      AppendUnicodeEscape(out, r.value);
    } else {
      out.append(p, r.size);
    }
    p += r.size;
    n -= r.size;
  }
  out.push_back('"');
}

void AppendJsonNumber(std::string& out, uint64_t value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

void AppendJsonNumber(std::string& out, int64_t value) {
  char buf[24];
  const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  out.append(buf, end);
}

}  // namespace tv::json
