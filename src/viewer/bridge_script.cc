#include "viewer/bridge_script.h"

#include "base/json_writer.h"

namespace tv::viewer {
namespace {

constexpr std::string_view kServerPlaceholder = "\"__SERVER__\"";
constexpr std::string_view kVersionPlaceholder = "\"__VERSION__\"";

std::string jsonString(std::string_view text) {
  std::string literal;
  tv::json::AppendJsonString(literal, text);
  return literal;
}

}  // namespace

std::string bridgeScript(std::string_view script, std::string_view server, std::string_view version) {
  // The literals are complete JSON strings with <, > and & escaped, so the filled text stays a valid
  // script and cannot close an enclosing script element.
  const std::string serverLiteral = jsonString(server);
  const std::string versionLiteral = jsonString(version);

  std::string filled;
  filled.reserve(script.size() + serverLiteral.size() + versionLiteral.size());
  std::size_t copiedUpTo = 0;
  std::size_t at = script.find('"');
  // One pass from left to right; inserted text lies behind `at` and is never looked at again.
  while (at != std::string_view::npos) {
    const std::string_view rest = script.substr(at);
    std::size_t matched = 0;
    const std::string* literal = nullptr;
    if (rest.starts_with(kServerPlaceholder)) {
      matched = kServerPlaceholder.size();
      literal = &serverLiteral;
    } else if (rest.starts_with(kVersionPlaceholder)) {
      matched = kVersionPlaceholder.size();
      literal = &versionLiteral;
    }
    if (literal == nullptr) {
      at = script.find('"', at + 1);
      continue;
    }
    filled.append(script.substr(copiedUpTo, at - copiedUpTo));
    filled.append(*literal);
    copiedUpTo = at + matched;
    at = script.find('"', copiedUpTo);
  }
  filled.append(script.substr(copiedUpTo));
  return filled;
}

}  // namespace tv::viewer
