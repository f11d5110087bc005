#pragma once
// JSON output with the viewer's fixed writing settings: compact, and strings escaped so that the
// text can stand as a script expression inside a page (see AppendJsonString).

#include <cstdint>
#include <string>
#include <string_view>

namespace tv::json {

// Appends text as a quoted JSON string: '"' and '\\' with a backslash; \b \f \n \r \t; other
// bytes below 0x20 as \u00xx (lower-case hex); '<', '>', '&' as \u003c, \u003e, \u0026; U+2028
// and U+2029 as \u2028 and \u2029; each byte of invalid UTF-8 as \ufffd.
void AppendJsonString(std::string& out, std::string_view text);

// Appends a JSON number.
void AppendJsonNumber(std::string& out, uint64_t value);
void AppendJsonNumber(std::string& out, int64_t value);
inline void AppendJsonNumber(std::string& out, uint32_t value) { AppendJsonNumber(out, uint64_t{value}); }

}  // namespace tv::json
