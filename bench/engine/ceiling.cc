// The engine's own ceiling for the viewer's message shapes, with nothing of ours in the way:
//   page -> native: 1,500 chunk-shaped JSON texts of about 87.5 KB posted to a script-message
//                   handler that only counts them;
//   native -> page: 1,500 reply-shaped scripts of about 87.4 KB evaluated into a page function that
//                   only counts them.
// Prints one JSON line with both rates in MB/s (10^6 bytes per second). Runs under a display.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int kMessages = 1500;
constexpr int kDataChars = 87384;  // the base64 text of a 65,536-byte block

using Clock = std::chrono::steady_clock;

struct bench {
  WebKitWebView* web = nullptr;
  GMainLoop* loop = nullptr;
  int received = 0;
  size_t receivedBytes = 0;
  Clock::time_point started;
  double inbound = 0;   // MB/s
  double outbound = 0;  // MB/s
  size_t scriptBytes = 0;
  Clock::time_point outStarted;
};

std::string replyScript(int rid) {
  std::string data(kDataChars - 4, 'A');
  data += "AA==";
  return "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply({\"rid\":" + std::to_string(rid) +
         ",\"data\":\"" + data + "\"})";
}

void evaluateAll(bench* b) {
  b->outStarted = Clock::now();
  for (int i = 1; i <= kMessages; ++i) {
    const std::string script = replyScript(i);
    b->scriptBytes += script.size();
    webkit_web_view_evaluate_javascript(b->web, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
  }
}

void message(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto* b = static_cast<bench*>(data);
  char* text = jsc_value_to_string(value);
  const std::string got = text != nullptr ? text : "";
  g_free(text);
  if (got == "start") {
    b->started = Clock::now();
    return;
  }
  if (got.rfind("replies ", 0) == 0) {
    const double seconds = std::chrono::duration<double>(Clock::now() - b->outStarted).count();
    b->outbound = static_cast<double>(b->scriptBytes) / seconds / 1e6;
    g_main_loop_quit(b->loop);
    return;
  }
  b->receivedBytes += got.size();
  if (++b->received == kMessages) {
    const double seconds = std::chrono::duration<double>(Clock::now() - b->started).count();
    b->inbound = static_cast<double>(b->receivedBytes) / seconds / 1e6;
    evaluateAll(b);
  }
}

constexpr const char* kPage = R"(<!doctype html><meta charset="utf-8"><script>
const data = "A".repeat(87380) + "AA==";
let count = 0;
window.__tarvelindeNativeReply = (reply) => {
  if (++count === 1500) window.webkit.messageHandlers.count.postMessage("replies " + count);
};
addEventListener("load", () => {
  const send = window.webkit.messageHandlers.count;
  send.postMessage("start");
  for (let i = 1; i <= 1500; i++) {
    send.postMessage(JSON.stringify({ request: { rid: i, cmd: "chunk", id: 1, offset: (i - 1) * 65536, data } }));
  }
});
</script>)";

}  // namespace

int main(int argc, char** argv) {
  gtk_init();
  bench b;
  b.loop = g_main_loop_new(nullptr, FALSE);
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "count", nullptr);
  g_signal_connect(manager, "script-message-received::count", G_CALLBACK(message), &b);
  b.web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(b.web));
  gtk_window_present(GTK_WINDOW(window));
  webkit_web_view_load_html(b.web, kPage, "https://127.0.0.1/");
  g_main_loop_run(b.loop);
  std::printf(
      "{\"inboundMBps\":%.1f,\"outboundMBps\":%.1f,\"messages\":%d,\"inboundBytes\":%zu,\"outboundBytes\":%zu}\n",
      b.inbound, b.outbound, kMessages, b.receivedBytes, b.scriptBytes);
  return 0;
}
