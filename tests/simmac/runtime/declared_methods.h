#pragma once
// The methods the system's frameworks call on an application's delegates, with the type encoding
// each protocol declares for them: the encodings the compiler gives the declarations of Apple's
// public headers (AppKit's NSApplication.h, WebKit's WKScriptMessageHandler.h,
// WKNavigationDelegate.h and WKUIDelegate.h) on x86-64, without the offsets. A block argument is
// "@?"; BOOL is "c" here (it is "B" on arm64).

#include <string>
#include <string_view>

namespace simmac {

struct DeclaredMethod {
  const char* protocol;
  const char* selector;
  const char* types;
};

inline constexpr DeclaredMethod kDeclaredMethods[] = {
    // - (void)applicationDidFinishLaunching:(NSNotification *)notification;
    {"NSApplicationDelegate", "applicationDidFinishLaunching:", "v@:@"},
    // - (void)application:(NSApplication *)application openURLs:(NSArray<NSURL *> *)urls;
    {"NSApplicationDelegate", "application:openURLs:", "v@:@@"},
    // - (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication *)sender;
    {"NSApplicationDelegate", "applicationShouldTerminateAfterLastWindowClosed:", "c@:@"},
    // - (void)applicationWillTerminate:(NSNotification *)notification;
    {"NSApplicationDelegate", "applicationWillTerminate:", "v@:@"},
    // - (void)userContentController:(WKUserContentController *)userContentController
    //       didReceiveScriptMessage:(WKScriptMessage *)message;
    {"WKScriptMessageHandler", "userContentController:didReceiveScriptMessage:", "v@:@@"},
    // - (void)webView:(WKWebView *)webView decidePolicyForNavigationAction:(WKNavigationAction *)navigationAction
    //       decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;
    {"WKNavigationDelegate", "webView:decidePolicyForNavigationAction:decisionHandler:", "v@:@@@?"},
    // - (void)webView:(WKWebView *)webView didFailProvisionalNavigation:(WKNavigation *)navigation
    //       withError:(NSError *)error;
    {"WKNavigationDelegate", "webView:didFailProvisionalNavigation:withError:", "v@:@@@"},
    // - (void)webView:(WKWebView *)webView didCommitNavigation:(WKNavigation *)navigation;
    {"WKNavigationDelegate", "webView:didCommitNavigation:", "v@:@@"},
    // - (void)webViewWebContentProcessDidTerminate:(WKWebView *)webView;
    {"WKNavigationDelegate", "webViewWebContentProcessDidTerminate:", "v@:@"},
    // - (void)webView:(WKWebView *)webView didReceiveAuthenticationChallenge:(NSURLAuthenticationChallenge *)challenge
    //       completionHandler:(void (^)(NSURLSessionAuthChallengeDisposition, NSURLCredential *))completionHandler;
    {"WKNavigationDelegate", "webView:didReceiveAuthenticationChallenge:completionHandler:", "v@:@@@?"},
    // - (WKWebView *)webView:(WKWebView *)webView createWebViewWithConfiguration:(WKWebViewConfiguration
    // *)configuration
    //       forNavigationAction:(WKNavigationAction *)navigationAction windowFeatures:(WKWindowFeatures
    //       *)windowFeatures;
    {"WKUIDelegate", "webView:createWebViewWithConfiguration:forNavigationAction:windowFeatures:", "@@:@@@@"},
};

// The declaration of a selector; nullptr when no protocol of the table declares it.
inline const DeclaredMethod* DeclaredMethodOf(std::string_view selector) {
  for (const DeclaredMethod& method : kDeclaredMethods) {
    if (selector == method.selector) return &method;
  }
  return nullptr;
}

// A type encoding without its offsets and sizes ("v24@0:8@16" is "v@:@"), as encodings compare.
inline std::string WithoutOffsets(std::string_view types) {
  std::string kept;
  for (char c : types) {
    if (c < '0' || c > '9') kept += c;
  }
  return kept;
}

}  // namespace simmac
