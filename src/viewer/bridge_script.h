#pragma once
// The page-side half of the native bridge: the script template and its filling.

#include <string>
#include <string_view>

namespace tv::viewer {

// The page bridge script (bridge_script.js) with the quoted placeholders "__SERVER__" and
// "__VERSION__", embedded at build time.
extern const std::string_view bridgeScriptTemplate;

// Fills the template: each quoted server placeholder becomes the JSON string literal of `server`
// (the portal origin as location.origin shows it), each quoted version placeholder that of `version`.
std::string bridgeScript(std::string_view script, std::string_view server, std::string_view version);

}  // namespace tv::viewer
