#pragma once
// Typed messages of the WebKit classes this program uses, and WebKit's constants as enums of their
// system names: one function per selector, named after the selector's first part, with its selector
// registered once.

#include <utility>

#include "platform/mac/foundation.h"

namespace tv::platform::mac {

enum class WKUserScriptInjectionTime : NSInteger { AtDocumentStart = 0 };

enum class WKNavigationActionPolicy : NSInteger { Cancel = 0, Allow = 1 };

namespace WKWebViewConfiguration {
inline id alloc() { return NSObject::alloc(classNamed("WKWebViewConfiguration")); }
inline id userContentController(id configuration) {
  return send<id>(configuration, selector<"userContentController">());
}
inline void setWebsiteDataStore(id configuration, id store) {
  send<void>(configuration, selector<"setWebsiteDataStore:">(), store);
}
}  // namespace WKWebViewConfiguration

namespace WKWebsiteDataStore {
// A store that keeps website data in memory only: it ends with the web view's last user.
inline id nonPersistentDataStore() {
  return send<id>(classNamed("WKWebsiteDataStore"), selector<"nonPersistentDataStore">());
}
}  // namespace WKWebsiteDataStore

namespace WKUserContentController {
inline void addUserScript(id controller, id script) { send<void>(controller, selector<"addUserScript:">(), script); }
// addScriptMessageHandler:name:
inline void addScriptMessageHandler(id controller, id handler, id name) {
  // The controller retains the handler, so a handler that owns the web view forms a cycle.
  // Registering a name twice raises an exception.
  send<void>(controller, selector<"addScriptMessageHandler:name:">(), handler, name);
}
}  // namespace WKUserContentController

namespace WKUserScript {
inline id alloc() { return NSObject::alloc(classNamed("WKUserScript")); }
// initWithSource:injectionTime:forMainFrameOnly:
inline id initWithSource(id script, id source, WKUserScriptInjectionTime time, BOOL mainFrameOnly) {
  // Use the returned object, not the one passed in, since an init may replace it. The enum travels
  // as its bare NSInteger.
  return send<id>(script, selector<"initWithSource:injectionTime:forMainFrameOnly:">(), source,
                  std::to_underlying(time), mainFrameOnly);
}
}  // namespace WKUserScript

namespace WKWebView {
inline id alloc() { return NSObject::alloc(classNamed("WKWebView")); }
// initWithFrame:configuration:
inline id initWithFrame(id web, NSRect frame, id configuration) {
  return send<id>(web, selector<"initWithFrame:configuration:">(), frame, configuration);
}
inline void setNavigationDelegate(id web, id delegate) {
  send<void>(web, selector<"setNavigationDelegate:">(), delegate);
}
inline void setUIDelegate(id web, id delegate) { send<void>(web, selector<"setUIDelegate:">(), delegate); }
// The main frame's committed address (an NSURL, nil before the first commit).
inline id URL(id web) { return send<id>(web, selector<"URL">()); }
inline id loadRequest(id web, id request) { return send<id>(web, selector<"loadRequest:">(), request); }
// loadHTMLString:baseURL:
inline id loadHTMLString(id web, id html, id baseURL) {
  return send<id>(web, selector<"loadHTMLString:baseURL:">(), html, baseURL);
}
// evaluateJavaScript:completionHandler:
inline void evaluateJavaScript(id web, id script, id completionHandler) {
  send<void>(web, selector<"evaluateJavaScript:completionHandler:">(), script, completionHandler);
}
}  // namespace WKWebView

namespace WKNavigationAction {
// Nil when the navigation asks for a new window.
inline id targetFrame(id action) { return send<id>(action, selector<"targetFrame">()); }
inline id request(id action) { return send<id>(action, selector<"request">()); }
}  // namespace WKNavigationAction

namespace WKFrameInfo {
inline BOOL isMainFrame(id frame) { return send<BOOL>(frame, selector<"isMainFrame">()); }
inline id securityOrigin(id frame) { return send<id>(frame, selector<"securityOrigin">()); }
}  // namespace WKFrameInfo

namespace WKScriptMessage {
inline id frameInfo(id message) { return send<id>(message, selector<"frameInfo">()); }
// May be a string, number, array, dictionary or null object, depending on what the page posted, so
// check its class first.
inline id body(id message) { return send<id>(message, selector<"body">()); }
}  // namespace WKScriptMessage

namespace WKSecurityOrigin {
inline id protocol(id origin) { return send<id>(origin, selector<"protocol">()); }
inline id host(id origin) { return send<id>(origin, selector<"host">()); }
// Gives 0 for the protocol's default port: https on 443 reports 0, on 8443 it reports 8443.
inline NSInteger port(id origin) { return send<NSInteger>(origin, selector<"port">()); }
}  // namespace WKSecurityOrigin

}  // namespace tv::platform::mac
