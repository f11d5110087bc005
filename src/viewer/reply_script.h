#pragma once

#include <string>

#include "connector/records.h"

namespace tv::viewer {

inline constexpr const char* kReplyPrefix = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";

// The script that delivers one response to the page: the prefix, the compact JSON and ")".
std::string ReplyScript(const connector::Response& response);
// The same script into out, replacing what it held but keeping its room.
void ReplyScriptInto(const connector::Response& response, std::string& out);

}  // namespace tv::viewer
