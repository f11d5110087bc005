#include "viewer/linux/context_menu.h"

#include <webkit/webkit.h>

#include <string>

#include "viewer/linux/link_hand_off.h"
#include "viewer/navigation.h"

namespace tv::viewer::linux_shell {

namespace {

struct openLink {
  WebKitWebView* web;
  std::string address;
};

void openLinkActivated(GSimpleAction*, GVariant*, gpointer data) {
  auto* link = static_cast<openLink*>(data);
  HandOffRefusedAddress(link->web, link->address);
}

bool offers(WebKitContextMenu* menu, WebKitContextMenuAction action) {
  for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
    if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)) == action) return true;
  }
  return false;
}

gboolean contextMenu(WebKitWebView* web, WebKitContextMenu* menu, WebKitHitTestResult* hit, gpointer) {
  // The engine offers copying and pasting only where they apply; that is kept.
  const bool copy = offers(menu, WEBKIT_CONTEXT_MENU_ACTION_COPY);
  const bool paste = offers(menu, WEBKIT_CONTEXT_MENU_ACTION_PASTE);
  const char* uri = webkit_hit_test_result_context_is_link(hit) ? webkit_hit_test_result_get_link_uri(hit) : nullptr;
  const std::string link = uri != nullptr ? uri : "";
  webkit_context_menu_remove_all(menu);

  // Only an address that leaves the viewer goes to the browser; a viewer address does not.
  if (isExternalAddress(link) && !viewerDocument(TV_PORTAL_ORIGIN, link)) {
    GSimpleAction* action = g_simple_action_new("open-link-in-browser", nullptr);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(openLinkActivated), new openLink{web, link},
        [](gpointer data, GClosure*) { delete static_cast<openLink*>(data); }, G_CONNECT_DEFAULT);
    webkit_context_menu_append(menu,
                               webkit_context_menu_item_new_from_gaction(G_ACTION(action), kOpenLinkLabel, nullptr));
    g_object_unref(action);
  }
  if (!link.empty()) {
    webkit_context_menu_append(menu, webkit_context_menu_item_new_from_stock_action_with_label(
                                         WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kCopyLinkLabel));
  }
  if (copy) {
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_COPY, kCopyLabel));
  }
  if (paste) {
    webkit_context_menu_append(
        menu, webkit_context_menu_item_new_from_stock_action_with_label(WEBKIT_CONTEXT_MENU_ACTION_PASTE, kPasteLabel));
  }
  // Nothing left to offer: no menu at all rather than an empty one.
  return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
}

}  // namespace

void LimitContextMenu(WebKitWebView* web) { g_signal_connect(web, "context-menu", G_CALLBACK(contextMenu), nullptr); }

}  // namespace tv::viewer::linux_shell
