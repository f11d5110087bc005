#include "viewer/linux/navigation_guard.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string>

#include "platform/linux/default_browser.h"
#include "viewer/linux/load_failure_panel.h"
#include "viewer/load_failure_page.h"
#include "viewer/navigation.h"

namespace tv::viewer::linux_shell {

namespace {

using platform::linux_desktop::OpenInDefaultBrowser;

bool isViewerDocument(const char* address) { return address != nullptr && viewerDocument(TV_PORTAL_ORIGIN, address); }

std::string requestAddress(WebKitNavigationAction* action) {
  WebKitURIRequest* request = action != nullptr ? webkit_navigation_action_get_request(action) : nullptr;
  const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      // Never a second view: whatever the address, it goes to the browser if it may.
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      OpenInDefaultBrowser(requestAddress(webkit_navigation_policy_decision_get_navigation_action(navigation)));
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
      WebKitURIRequest* request = webkit_response_policy_decision_get_request(response);
      const char* address = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
      if (isViewerDocument(address)) return FALSE;
      webkit_policy_decision_ignore(decision);
      OpenInDefaultBrowser(address != nullptr ? address : "");
      return TRUE;
    }
    default:
      // Navigations of the main frame and of frames alike: frames load freely, and a main-frame
      // load is caught at its response, before anything of it is shown.
      return FALSE;
  }
}

void loadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer) {
  // What has no response to decide on (about:, data:) is caught when it replaces the viewer page.
  if (event != WEBKIT_LOAD_COMMITTED || isViewerDocument(webkit_web_view_get_uri(web))) return;
  if (webkit_web_view_can_go_back(web)) webkit_web_view_go_back(web);
}

gboolean loadFailed(WebKitWebView* web, WebKitLoadEvent, char* address, GError* error, gpointer) {
  // A refused foreign load, or a scheme the engine cannot show, must not put an error page where
  // the viewer page was.
  if (!isViewerDocument(address)) return TRUE;
  // A load that was stopped or replaced by the next one is no failure the user must hear about.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return TRUE;
  }
  const std::string reason = error != nullptr && error->message != nullptr ? error->message : "";
  std::fprintf(stderr, "%s\n", LoadFailureLine(reason).c_str());
  ShowLoadFailure(web, reason, address);
  return TRUE;
}

GtkWidget* createView(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  OpenInDefaultBrowser(requestAddress(action));
  return nullptr;
}

}  // namespace

void GuardNavigation(WebKitWebView* web) {
  g_signal_connect(web, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(web, "load-changed", G_CALLBACK(loadChanged), nullptr);
  g_signal_connect(web, "load-failed", G_CALLBACK(loadFailed), nullptr);
  g_signal_connect(web, "create", G_CALLBACK(createView), nullptr);
}

}  // namespace tv::viewer::linux_shell
