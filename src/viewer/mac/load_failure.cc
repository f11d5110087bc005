// The viewer page that did not load: its reason in the window, a link that tries again, one line
// on standard error.

#include <cstdio>
#include <string>

#include "platform/mac/objc.h"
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
  const std::string domain = utf8Text(send<id>(error, sel("domain")));
  const NSInteger code = send<NSInteger>(error, sel("code"));
  return (domain == "NSURLErrorDomain" && code == kURLErrorCancelled) ||
         (domain == "WebKitErrorDomain" && code == kFrameLoadInterrupted);
}

}  // namespace

void MacShell::ShowLoadFailure(id error) {
  if (error == nil || isReplacedLoad(error)) return;
  const std::string reason = utf8Text(send<id>(error, sel("localizedDescription")));
  const std::string line = LoadFailureLine(reason) + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  AutoreleasePool pool;
  id page = nsString(LoadFailurePage(reason, pageAddress_));
  if (page == nil) return;
  failurePagePending_ = true;
  send<id>(web, sel("loadHTMLString:baseURL:"), page, nil);
}

bool MacShell::AdmitsLoadFailurePage(id action) {
  if (!failurePagePending_) return false;
  id frame = send<id>(action, sel("targetFrame"));
  if (frame == nil || send<BOOL>(frame, sel("isMainFrame")) == NO || urlOf(action) != kBlankAddress) return false;
  failurePagePending_ = false;
  return true;
}

}  // namespace tv::viewer::mac
