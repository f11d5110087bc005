/*
 * Takes the addresses that the injected script refuses and passes them either to the web view or
 * to the default browser. InstallLinkGuard sets up both ends in one script world, the message
 * handler and the script that posts to it. A posted string then reaches HandOffRefusedAddress,
 * which picks the destination.
 */
#include "viewer/linux/link_hand_off.h"

#include <webkit/webkit.h>

#include "platform/linux/default_browser.h"
#include "viewer/bridge_script.h"
#include "viewer/linux/gtk_shell.h"
#include "viewer/navigation.h"

namespace tv::viewer {
extern const std::string_view link_guard_text;
}  // namespace tv::viewer

namespace tv::viewer::linux_shell {

namespace {

void refusedAddress(WebKitUserContentManager*, JSCValue* value, gpointer web) {
  // The guard only ever posts text.
  if (value == nullptr || !jsc_value_is_string(value)) return;
  char* address = jsc_value_to_string(value);
  if (address != nullptr) HandOffRefusedAddress(WEBKIT_WEB_VIEW(web), address);
  g_free(address);
}

}  // namespace

void InstallLinkGuard(WebKitUserContentManager* manager, WebKitWebView* web) {
  // Handler and script must name the same world, or the script would not find the handler.
  webkit_user_content_manager_register_script_message_handler(manager, kLinkHandOffName, kBridgeWorld);
  // web travels as plain user data without a reference, so it must stay alive as long as this
  // handler can fire.
  g_signal_connect(manager, (std::string("script-message-received::") + kLinkHandOffName).c_str(),
                   G_CALLBACK(refusedAddress), web);
  const std::string source = bridgeScript(link_guard_text, TV_PORTAL_ORIGIN, TV_VERSION);
  WebKitUserScript* script =
      webkit_user_script_new_for_world(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  webkit_user_script_unref(script);
}

void HandOffRefusedAddress(WebKitWebView* web, const std::string& address) {
  if (viewerDocument(TV_PORTAL_ORIGIN, address)) {
    webkit_web_view_load_uri(web, address.c_str());
    return;
  }
  platform::linux_desktop::OpenInDefaultBrowser(address);
}

}  // namespace tv::viewer::linux_shell
