// The viewer page that did not load: its reason in the window, a link that tries again, one line
// on standard error.

#include <cstdio>
#include <string>

#include "platform/mac/objc.h"
#include "platform/mac/webkit.h"
#include "viewer/load_failure_page.h"
#include "viewer/mac/mac_shell.h"
#include "viewer/mac/navigation_policy.h"
#include "viewer/mac/ns_string.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

constexpr NSInteger kURLErrorCancelled = -999;
constexpr NSInteger kFrameLoadInterrupted = 102;
// loadHTMLString:baseURL: without a base loads its document at this address.
constexpr const char* kBlankAddress = "about:blank";

// A load that was cancelled or replaced by the next one did not fail: WebKit reports those too.
bool isReplacedLoad(id error) {
  const std::string domain = utf8Text(NSError::domain(error));
  const NSInteger code = NSError::code(error);
  return (domain == "NSURLErrorDomain" && code == kURLErrorCancelled) ||
         (domain == "WebKitErrorDomain" && code == kFrameLoadInterrupted);
}

}  // namespace

void MacShell::ShowLoadFailure(id error) {
  if (error == nil || isReplacedLoad(error)) return;
  const std::string reason = utf8Text(NSError::localizedDescription(error));
  const std::string line = LoadFailureLine(reason) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  showFailurePage(reason);
}

void MacShell::showFailurePage(const std::string& reason) {
  AutoreleasePool pool;
  id page = nsString(LoadFailurePage(reason, reload_.address()));
  if (page == nil) return;
  failurePagePending_ = true;
  WKWebView::loadHTMLString(web, page, nil);
}

bool MacShell::AdmitsLoadFailurePage(id action) {
  if (!failurePagePending_) return false;
  id frame = WKNavigationAction::targetFrame(action);
  if (frame == nil || WKFrameInfo::isMainFrame(frame) == NO || urlOf(action) != kBlankAddress) return false;
  failurePagePending_ = false;
  return true;
}

}  // namespace tv::viewer::mac
