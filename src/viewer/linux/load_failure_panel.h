#pragma once
// What the Linux window shows when the viewer page cannot be loaded: the reason in German words
// and a button that puts the web view back and loads the viewer again (ReloadViewer). A native panel rather
// than a page in the web view: after a failed first load the engine paints nothing under Xvfb, and
// a blank window tells the user nothing.

#include <string>

#include "viewer/load_failure_page.h"

typedef struct _WebKitWebView WebKitWebView;

namespace tv::viewer::linux_shell {

// The advice under the reason says what the user can do; a failed load's is to check the
// connection.
void ShowLoadFailure(WebKitWebView* web, const std::string& reason, const char* advice = kLoadFailureAdvice);

}  // namespace tv::viewer::linux_shell
