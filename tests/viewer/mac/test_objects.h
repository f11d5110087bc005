#pragma once
// Small Objective-C objects of test classes that answer just what the shell asks of WebKit's
// navigation actions, frames, requests and URLs, and of a window.

#include <functional>
#include <string>

#include "runtime/simmac.h"

namespace tv::viewer::mac::testing {

// Answers UTF8String.
id testString(const std::string& text);
// absoluteString → the string.
id testURL(id absoluteString);
// URL → the url.
id testRequest(id url);
// isMainFrame; securityOrigin → the origin.
id testFrame(bool mainFrame, id securityOrigin = nullptr);
// protocol, host, port.
id testOrigin(const std::string& protocol, const std::string& host, long port);
// targetFrame, request.
id testAction(id targetFrame, id request);
// frameInfo, body.
id testScriptMessage(id frameInfo, id body);
// Counts performClose:.
id testWindow();
int performCloseCount(id window);

}  // namespace tv::viewer::mac::testing
