#pragma once

#include <string>
#include <string_view>

#include "connector/records.h"

namespace tv::viewer {

// The reply as a guarded call: in a document without the bridge it ends at the first operand.
inline constexpr std::string_view kReplyPrefix = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";
// The reply as a plain call, which the engine parses much faster. Only for a script world in which
// every document has a __tarvelindeNativeReply, one that does nothing where the bridge is absent.
inline constexpr std::string_view kPlainReplyPrefix = "window.__tarvelindeNativeReply(";

// The script that delivers one response to the page: the prefix, the compact JSON and ")".
std::string ReplyScript(const connector::Response& response, std::string_view prefix = kReplyPrefix);
// The same script into out, replacing what it held but keeping its room.
void ReplyScriptInto(std::string_view prefix, const connector::Response& response, std::string& out);

}  // namespace tv::viewer
