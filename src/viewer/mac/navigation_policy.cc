#include "viewer/mac/navigation_policy.h"

#include <cstdint>
#include <utility>

#include "platform/mac/objc.h"
#include "platform/mac/webkit.h"
#include "platform/process.h"
#include "viewer/navigation.h"

namespace tv::viewer::mac {

using namespace platform::mac;

namespace {

// The published layout of a block literal, as far as calling it needs.
struct PolicyBlock {
  void* isa;
  int32_t flags;
  int32_t reserved;
  void (*invoke)(void* block, NSInteger policy);
};

}  // namespace

WKNavigationActionPolicy navigationPolicy(id action) {
  id frame = WKNavigationAction::targetFrame(action);
  if (frame != nil && WKFrameInfo::isMainFrame(frame) == NO) return kPolicyAllow;
  const std::string address = urlOf(action);
  if (viewerDocument(TV_PORTAL_ORIGIN, address)) return kPolicyAllow;
  openExternal(address);
  return kPolicyCancel;
}

std::string urlOf(id action) {
  id request = WKNavigationAction::request(action);
  if (request == nil) return {};
  id url = NSURLRequest::URL(request);
  if (url == nil) return {};
  return utf8Text(NSURL::absoluteString(url));
}

void openExternal(const std::string& address) {
  if (!isExternalAddress(address)) return;
  // Not waited for; a browser that cannot be started leaves nothing to tell the user.
  (void)platform::StartDetached("open", {address});
}

void callPolicyHandler(id block, WKNavigationActionPolicy policy) {
  if (block == nil) return;
  auto* literal = reinterpret_cast<PolicyBlock*>(block);
  literal->invoke(literal, std::to_underlying(policy));
}

}  // namespace tv::viewer::mac
