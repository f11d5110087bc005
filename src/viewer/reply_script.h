#pragma once

#include <string>

#include "connector/records.h"

namespace tv::viewer {

inline constexpr const char* kReplyPrefix = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";

// The script that delivers one response to the page: the prefix, the compact JSON and ")".
std::string ReplyScript(const connector::Response& response);

}  // namespace tv::viewer
