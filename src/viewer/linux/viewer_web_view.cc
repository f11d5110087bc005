#include "viewer/linux/viewer_web_view.h"

#include <webkit/webkit.h>

#include <cstdio>
#include <string>

#include "viewer/bridge_script.h"
#include "viewer/linux/bench_variant.h"
#include "viewer/linux/context_menu.h"
#include "viewer/linux/gtk_shell.h"
#include "viewer/linux/link_hand_off.h"
#include "viewer/linux/navigation_filter.h"
#include "viewer/linux/navigation_guard.h"
#include "viewer/linux/refused_requests.h"
#ifdef TV_TEST_TLS
#include "viewer/linux/test_trust.h"
#endif

namespace tv::viewer {
extern const std::string_view page_globals_text;
extern const std::string_view bridge_world_text;
extern const std::string_view reply_fallback_text;
}  // namespace tv::viewer

namespace tv::viewer::linux_shell {

namespace {

// A null world means the page's own. Either way the script runs in the top frame alone, at
// document start and so ahead of the page's scripts; the null lists leave its addresses
// unrestricted.
void addScript(WebKitUserContentManager* manager, const std::string& source, const char* world) {
  WebKitUserScript* script =
      world != nullptr
          ? webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr)
          : webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void scriptMessage(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  // The bridge only ever posts text; anything else reads as empty text, which is dropped. The text
  // is read where the engine wrote it: a chunk's is some 87 KB.
  char* utf8 = value != nullptr && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  static_cast<GtkShell*>(data)->ScriptMessage(utf8 != nullptr ? std::string_view(utf8) : std::string_view());
  g_free(utf8);
}

}  // namespace

WebKitWebView* MakeViewerWebView(GtkShell& shell) {
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  // Registered in the bridge's world only: the page's world and every frame see no handler.
  webkit_user_content_manager_register_script_message_handler(manager, kHandlerName, kBridgeWorld);
  g_signal_connect(manager, (std::string("script-message-received::") + kHandlerName).c_str(),
                   G_CALLBACK(scriptMessage), &shell);
  addScript(manager, bridgeScript(bridge_world_text, TV_PORTAL_ORIGIN, TV_VERSION), kBridgeWorld);
  addScript(manager, std::string(reply_fallback_text), kBridgeWorld);
  addScript(manager, bridgeScript(page_globals_text, TV_PORTAL_ORIGIN, TV_VERSION), nullptr);
  // Without the filter the viewer still keeps foreign pages out, at their response instead of
  // before their request: worth a line, not worth refusing to work.
  if (auto filtered = InstallNavigationFilter(manager); !filtered) {
    std::fprintf(stderr, "Inhaltsfilter: %s\n", filtered.error().text().c_str());
  }

  // The engine's default web context, whose memory settings served best (a benchmark variant aside).
  // A variant's context is kept for the process's life, as the view is.
  WebKitWebContext* context = BenchWebContext();
  // Nothing of a page may outlive its session: with the default session's folders a service worker
  // or the storage of one start would meet the next start's viewer page, and with it the bridge.
  // The ephemeral session keeps its storage, caches and workers in memory. The view holds it.
  WebKitNetworkSession* session = webkit_network_session_new_ephemeral();
  auto* web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, "web-context",
                                           context, "network-session", session, nullptr));
  g_object_unref(session);
  g_object_unref(manager);
#ifdef TV_TEST_TLS
  TrustTestCertificate(webkit_web_view_get_network_session(web));
#endif
  InstallLinkGuard(webkit_web_view_get_user_content_manager(web), web);
  GuardNavigation(web);
  RefusePrintingDownloadsAndFileChoosers(web);
  LimitContextMenu(web);
  gtk_widget_set_hexpand(GTK_WIDGET(web), TRUE);
  gtk_widget_set_vexpand(GTK_WIDGET(web), TRUE);
  return web;
}

}  // namespace tv::viewer::linux_shell
