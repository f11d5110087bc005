#pragma once
// WebKit's stand-in state, shared by its classes and the page events of the scenario.

#include <string>
#include <utility>
#include <vector>

#include "appkit/appkit.h"
#include "runtime/simmac.h"

namespace simmac {

struct ConfigurationPayload : Payload {
  Strong userContentController;
  Strong websiteDataStore;  // nil until set: WebKit's default store, which is persistent
};
struct WebsiteDataStorePayload : Payload {
  bool persistent = true;
};
struct UserContentPayload : Payload {
  std::vector<Strong> userScripts;
  std::vector<std::pair<std::string, Strong>> handlers;  // retained, as WebKit does
};
struct UserScriptPayload : Payload {
  std::string source;
  NSInteger injectionTime = 0;
  bool mainFrameOnly = false;
};
struct WebViewPayload : ViewPayload {
  Strong configuration;
  id navigationDelegate = nullptr;  // weak
  id uiDelegate = nullptr;          // weak
  std::string url;                  // the committed main-frame address
  bool contentAlive = true;         // false from the web content process's end to the next commit
};
struct SecurityOriginPayload : Payload {
  std::string protocol;
  std::string host;
  NSInteger port = 0;
};
struct FrameInfoPayload : Payload {
  bool mainFrame = false;
  Strong securityOrigin;
  Strong request;
  id webView = nullptr;
};
struct ScriptMessagePayload : Payload {
  Strong body;
  Strong frameInfo;
  std::string name;
  id webView = nullptr;
};
struct NavigationActionPayload : Payload {
  Strong targetFrame;
  Strong sourceFrame;
  Strong request;
  NSInteger navigationType = -1;  // WKNavigationTypeOther
};

// The web view the page events go to: the latest one made; nil before any.
id CurrentWebView();
void WebViewCreated(id webView);

// Asks the navigation delegate about a navigation of the current page, as WebKit does before it
// loads anything; target is "main", "sub" or "none" (a new window).
void DecideNavigation(id webView, const std::string& target, const std::string& url, const char* source,
                      bool nullBlock);

// Whether the scenario took the network down (action network-down).
bool NetworkDown();
// Reports a failed main-frame load to the navigation delegate on a later turn of the run loop.
void FailProvisionalNavigation(id webView, const std::string& url, const std::string& domain, NSInteger code,
                               const std::string& reason);
// Makes url the main frame's document on a later turn of the run loop and tells the navigation
// delegate (webView:didCommitNavigation:).
void CommitMainFrame(id webView, const std::string& url);

void DefineWebKitClasses();
void DefinePageEvents();

}  // namespace simmac
