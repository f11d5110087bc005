#include "viewer/linux/navigation_guard.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/linux/default_browser.h"
#include "viewer/linux/load_failure_panel.h"
#include "viewer/load_failure_page.h"
#include "viewer/navigation.h"
#include "viewer/reload_address.h"

namespace tv::viewer::linux_shell {

namespace {

using platform::linux_desktop::OpenInDefaultBrowser;

// WebKitGTK names no value for it: the policy error of a load that a content filter blocked.
constexpr int kBlockedByContentFilter = 104;
constexpr const char* kStateKey = "tv-navigation-state";

// What the guard remembers of the main frame, kept on the view for as long as it lives.
struct guardState {
  std::string committed;   // the address of the document the main frame shows
  std::string lastViewer;  // the last viewer document it showed
  ReloadAddress reload;    // what a reload loads
};

guardState& stateOf(WebKitWebView* web) {
  return *static_cast<guardState*>(g_object_get_data(G_OBJECT(web), kStateKey));
}

bool isViewerDocument(const char* address) { return address != nullptr && viewerDocument(TV_PORTAL_ORIGIN, address); }

// The document's own address: a fragment only points into it.
std::string withoutFragment(const char* address) {
  const std::string text = address != nullptr ? address : "";
  return text.substr(0, text.find('#'));
}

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
      // load is caught by the filter or at its response.
      return FALSE;
  }
}

void loadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  guardState& state = stateOf(web);
  const char* shown = webkit_web_view_get_uri(web);
  state.committed = shown != nullptr ? shown : "";
  state.reload.committed(state.committed);
  if (isViewerDocument(shown)) {
    state.lastViewer = state.committed;
    return;
  }
  // The viewer page was replaced by something without a request or response to refuse.
  WebKitBackForwardListItem* back = webkit_back_forward_list_get_back_item(webkit_web_view_get_back_forward_list(web));
  if (back != nullptr && isViewerDocument(webkit_back_forward_list_item_get_uri(back))) {
    webkit_web_view_go_back(web);
  } else if (!state.lastViewer.empty()) {
    webkit_web_view_load_uri(web, state.lastViewer.c_str());
  }
}

gboolean loadFailed(WebKitWebView* web, WebKitLoadEvent, char* address, GError* error, gpointer) {
  // Refused by the filter before its request: the address goes where it may be opened. For a
  // redirect it is the address the redirect led to, which is the one the filter saw.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentFilter)) {
    OpenInDefaultBrowser(address != nullptr ? address : "");
    return TRUE;
  }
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
  ShowLoadFailure(web, reason);
  return TRUE;
}

GtkWidget* createView(WebKitWebView*, WebKitNavigationAction* action, gpointer) {
  OpenInDefaultBrowser(requestAddress(action));
  return nullptr;
}

}  // namespace

void GuardNavigation(WebKitWebView* web) {
  g_object_set_data_full(G_OBJECT(web), kStateKey, new guardState{},
                         [](gpointer data) { delete static_cast<guardState*>(data); });
  g_signal_connect(web, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
  g_signal_connect(web, "load-changed", G_CALLBACK(loadChanged), nullptr);
  g_signal_connect(web, "load-failed", G_CALLBACK(loadFailed), nullptr);
  g_signal_connect(web, "create", G_CALLBACK(createView), nullptr);
}

void SetHandOffAddress(WebKitWebView* web, std::string address) {
  stateOf(web).reload = ReloadAddress(std::move(address));
}

void ReloadViewer(WebKitWebView* web) { webkit_web_view_load_uri(web, stateOf(web).reload.address().c_str()); }

bool ShowsViewerDocument(WebKitWebView* web) {
  if (web == nullptr || g_object_get_data(G_OBJECT(web), kStateKey) == nullptr) return false;
  const std::string& committed = stateOf(web).committed;
  // Right after a history step back to the viewer page, the commit may not have been told yet; the
  // shown address then stands for it, the fragment aside.
  return isViewerDocument(committed.c_str()) || isViewerDocument(withoutFragment(webkit_web_view_get_uri(web)).c_str());
}

}  // namespace tv::viewer::linux_shell
