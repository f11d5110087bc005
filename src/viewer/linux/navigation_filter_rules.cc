/*
 * Builds the filter's JSON text from the portal origin. FilterLiteral turns the origin into a
 * regular expression literal, NavigationFilterRules sets it into patterns, and rule escapes each
 * pattern a second time for JSON. An origin that FilterLiteral rejects yields an error and no
 * rules.
 */
#include "viewer/linux/navigation_filter_rules.h"

namespace tv::viewer::linux_shell {

namespace {

constexpr std::string_view kSpecial = ".*+?^$|()[]{}\\";

// One rule over top-frame document loads; the pattern is JSON-escaped here, so that a backslash of
// the regular expression survives the JSON reader.
std::string rule(std::string_view pattern, bool caseSensitive, std::string_view action) {
  std::string json;
  for (char c : pattern) {
    // A dot that the pattern holds as \. becomes \\. in the JSON text.
    if (c == '\\' || c == '"') json += '\\';
    json += c;
  }
  std::string text = R"({"trigger":{"url-filter":")" + json + R"(")";
  if (caseSensitive) text += R"(,"url-filter-is-case-sensitive":true)";
  text += R"(,"resource-type":["document"],"load-context":["top-frame"]},"action":{"type":")";
  text += action;
  text += R"("}})";
  return text;
}

}  // namespace

Result<std::string> FilterLiteral(std::string_view origin) {
  std::string literal;
  for (char c : origin) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7F || c == '"' || c == '\\') {
      return Fail("Portal-Adresse nicht als Filter darstellbar: " + std::string(origin));
    }
    if (kSpecial.find(c) != std::string_view::npos) literal += '\\';
    literal += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  if (literal.empty()) return Fail(std::string("Portal-Adresse fehlt"));
  return literal;
}

Result<std::string> NavigationFilterRules(std::string_view origin) {
  auto literal = FilterLiteral(origin);
  if (!literal) return std::unexpected(literal.error());
  // Ends the path: /viewer and /viewer?a=1 match, /viewers does not, and /viewer/local needs its
  // own rule.
  const std::string tail = "([?#].*)?$";
  // The block must come first, since ignore-previous-rules lifts only the rules before it.
  return "[" + rule(".*", false, "block") + "," +
         rule("^" + *literal + "/viewer" + tail, true, "ignore-previous-rules") + "," +
         rule("^" + *literal + "/viewer/local" + tail, true, "ignore-previous-rules") + "]";
}

}  // namespace tv::viewer::linux_shell
