#include "viewer/linux/navigation_guard.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/linux/default_browser.h"
#include "viewer/linux/load_error.h"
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
  // Of the main frame's load under way: the last viewer document before it began, whether it has
  // committed (the document before it is gone then) and whether it failed.
  std::string beforeLoad;
  bool loadCommitted = false;
  bool loadFailed = false;
  // Viewer documents brought back since one last loaded to its end: a second one in a row shows
  // the panel instead, so that a viewer address that always ends that way loads no longer.
  int broughtBack = 0;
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

// A viewer address with a fragment that is not a change inside the document shown: a new document,
// and no viewer document. The content filter matches addresses without their fragment, so it
// would let this one through to its request. Said for frames too, which the engine does not tell
// apart here: a frame of the page seldom loads the viewer page itself.
bool newDocumentWithFragment(WebKitWebView* web, const std::string& address) {
  const std::size_t hash = address.find('#');
  if (hash == std::string::npos) return false;
  const std::string document = address.substr(0, hash);
  return isViewerDocument(document.c_str()) && document != withoutFragment(webkit_web_view_get_uri(web));
}

gboolean decidePolicy(WebKitWebView* web, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
      const std::string address = requestAddress(webkit_navigation_policy_decision_get_navigation_action(navigation));
      if (!newDocumentWithFragment(web, address)) return FALSE;
      webkit_policy_decision_ignore(decision);
      OpenInDefaultBrowser(address);
      return TRUE;
    }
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
    default: return FALSE;
  }
}

constexpr const char* kNoDocumentReason = "Die Viewer-Seite wurde durch eine leere Seite ersetzt.";

// The view lost its viewer document to a load that shows nothing (a redirect of a viewer address
// to data: or about:blank): the viewer document before it comes back, or the panel is shown.
void bringBack(WebKitWebView* web) {
  guardState& state = stateOf(web);
  const std::string address = !state.beforeLoad.empty() ? state.beforeLoad : state.lastViewer;
  if (state.broughtBack > 0 || address.empty()) {
    std::fprintf(stderr, "%s\n", LoadFailureLine(kNoDocumentReason).c_str());
    ShowLoadFailure(web, kNoDocumentReason);
    return;
  }
  ++state.broughtBack;
  webkit_web_view_load_uri(web, address.c_str());
}

void loadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer) {
  guardState& state = stateOf(web);
  if (event == WEBKIT_LOAD_STARTED) {
    state.beforeLoad = state.lastViewer;
    state.loadCommitted = state.loadFailed = false;
    return;
  }
  if (event == WEBKIT_LOAD_FINISHED) {
    if (!state.loadFailed && isViewerDocument(state.committed.c_str())) state.broughtBack = 0;
    return;
  }
  if (event != WEBKIT_LOAD_COMMITTED) return;
  state.loadCommitted = true;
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

// The panel gives the reason in German; the engine's own words go to standard error beside it.
void showFailure(WebKitWebView* web, const LoadFailureCause& cause, const char* engineText) {
  const std::string reason = LoadFailureReason(cause);
  std::string line = LoadFailureLine(reason);
  if (engineText != nullptr && *engineText != '\0') line += std::string(" (") + engineText + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  ShowLoadFailure(web, reason);
}

gboolean loadFailed(WebKitWebView* web, WebKitLoadEvent, char* address, GError* error, gpointer) {
  // Refused by the filter before its request: the address goes where it may be opened. For a
  // redirect it is the address the redirect led to, which is the one the filter saw.
  if (g_error_matches(error, WEBKIT_POLICY_ERROR, kBlockedByContentFilter)) {
    OpenInDefaultBrowser(address != nullptr ? address : "");
    return TRUE;
  }
  stateOf(web).loadFailed = true;
  // A refused foreign load, or a scheme the engine cannot show, must not put an error page where
  // the viewer page was; but where it had taken the viewer page's place, the view shows nothing.
  if (!isViewerDocument(address)) {
    if (stateOf(web).loadCommitted) bringBack(web);
    return TRUE;
  }
  // A load that was stopped or replaced by the next one is no failure the user must hear about.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return TRUE;
  }
  showFailure(web, LoadFailureOf(error), error != nullptr ? error->message : nullptr);
  return TRUE;
}

gboolean loadFailedWithTlsErrors(WebKitWebView* web, char* address, GTlsCertificate*, GTlsCertificateFlags errors,
                                 gpointer) {
  // Only the viewer page's own certificate is worth a panel; a foreign load has been refused.
  if (isViewerDocument(address)) showFailure(web, CertificateFailureOf(errors), nullptr);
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
  g_signal_connect(web, "load-failed-with-tls-errors", G_CALLBACK(loadFailedWithTlsErrors), nullptr);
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
