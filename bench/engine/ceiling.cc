// The least work that any implementation of the bridge protocol must do in WebKitGTK, with nothing
// of the viewer in it: the floor the viewer's end-to-end rates are measured against.
//   page -> native: for each 64 KiB block a request object with a fresh rid and data of its own,
//     posted with window.postMessage to the page's own window; a bridge listener that checks the
//     event as the viewer's bridge does, JSON.stringify and the handler post; the text as UTF-8 on
//     the native side, answered by one reply script each; 64 requests on their way.
//   native -> page: for each request of the page one reply script in the form the viewer
//     evaluates, with data of its own each time; the bridge's re-post with window.postMessage; the
//     page's listener; 64 on their way.
// Neither the file nor base64 is in it: reading and encoding are the connector's, measured by
// bench_connector against their own floors.
//   bench_engine_ceiling default|named BLOCKS PREFIX
// WORLD is the script world of the bridge half: the page's own, or a named one as the viewer's.
// Prints one JSON line: raw block bytes and seconds for each direction. Runs under a display.
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr const char* kWorld = "tarvelinde-bench";
constexpr const char* kOrigin = "https://127.0.0.1";
constexpr int kDataChars = 87384;  // the base64 text of a 65,536-byte block
constexpr int kDistinctBlocks = 64;

// The bridge half: the protocol's listener, check, stringify and post, and the reply function that
// re-posts to the page.
constexpr const char* kBridge = R"((() => {
  const handler = window.webkit.messageHandlers.ceiling;
  Object.defineProperty(window, "__tarvelindeNativeReply", {
    value: (reply) => {
      window.postMessage({ target: "tarvelinde-viewer", ...reply }, location.origin);
    },
  });
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== location.origin || event.data?.target !== "tarvelinde-extension") {
      return;
    }
    const request = event.data.message;
    if (!request || typeof request.cmd !== "string" || request.cmd === "connect" || request.cmd === "disconnect") {
      return;
    }
    handler.postMessage(JSON.stringify({ request }));
  });
})();)";

// The page half, as a portal page would do it: requests by rid, answered through its listener.
constexpr const char* kPage = R"(<!doctype html><meta charset="utf-8"><script>
const blocks = Number(new URLSearchParams(location.search).get("blocks"));
const LANES = 64;
const waiting = new Map();
window.addEventListener("message", (event) => {
  if (event.source !== window || event.data?.target !== "tarvelinde-viewer") return;
  const resolve = waiting.get(event.data.rid);
  if (resolve) {
    waiting.delete(event.data.rid);
    resolve(event.data);
  }
});
let nextRid = 1;
const ask = (message) => new Promise((resolve) => {
  const rid = nextRid++;
  waiting.set(rid, resolve);
  window.postMessage({ target: "tarvelinde-extension", message: { rid, ...message } }, location.origin);
});
const bytesOf = (size, seed) => {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
};
const base64 = (bytes) => {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
// A block of its own: the block's number in its first six bytes, one of 64 encoded blocks after.
const encoded = Array.from({ length: 64 }, (_, i) => base64(bytesOf(65536, i + 1)));
const stamp = (n) => btoa(String.fromCharCode(n & 255, (n >>> 8) & 255, (n >>> 16) & 255, n >>> 24, 0, 0));
const blockData = (n) => stamp(n) + encoded[n % 64].slice(8);
const lanes = async (work) => {
  let next = 0;
  const lane = async () => {
    while (next < blocks) await work(next++);
  };
  const started = performance.now();
  await Promise.all(Array.from({ length: LANES }, lane));
  return (performance.now() - started) / 1000;
};
addEventListener("load", async () => {
  // As the viewer's bench page does: the first paint's shader compiling done before the clock starts.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const send = await lanes((n) => ask({ cmd: "chunk", id: 9, offset: n * 65536, data: blockData(n) }));
  let chars = 0;
  const read = await lanes(async (n) => {
    const reply = await ask({ cmd: "read", id: 1, offset: n * 65536, length: 65536 });
    chars += reply.data?.length ?? 0;
  });
  window.webkit.messageHandlers.done.postMessage(JSON.stringify({ send, read, chars }));
});
</script>)";

struct Ceiling {
  WebKitWebView* web = nullptr;
  GMainLoop* loop = nullptr;
  const char* world = nullptr;
  std::string prefix;
  std::string encoded;  // kDistinctBlocks blocks of base64 text
  std::string script;   // kept for every reply, as the viewer keeps its buffer
  long receivedBytes = 0;
  std::string result;
};

// The rid of a request text the page wrote as {"request":{"rid":N,"cmd":"...", and whether it asks
// for a read.
long ridOf(const char* text, bool& read) {
  constexpr std::string_view head = R"({"request":{"rid":)";
  constexpr std::string_view readCmd = R"(,"cmd":"read")";
  if (std::strncmp(text, head.data(), head.size()) != 0) return -1;
  char* end = nullptr;
  const long rid = std::strtol(text + head.size(), &end, 10);
  read = std::strncmp(end, readCmd.data(), readCmd.size()) == 0;
  return rid;
}

void evaluate(Ceiling& c) {
  webkit_web_view_evaluate_javascript(c.web, c.script.data(), static_cast<gssize>(c.script.size()), c.world, nullptr,
                                      nullptr, nullptr, nullptr);
}

void reply(Ceiling& c, long rid, bool withData) {
  c.script.assign(c.prefix);
  c.script.append(R"({"rid":)").append(std::to_string(rid));
  if (withData) {
    c.script.append(R"(,"data":")");
    const size_t at = c.script.size();
    c.script.append(c.encoded, static_cast<size_t>(rid % kDistinctBlocks) * kDataChars, kDataChars);
    // Data of its own each time: the rid in the first characters.
    const std::string stamp = std::to_string(rid);
    c.script.replace(at, stamp.size(), stamp);
    c.script.push_back('"');
  }
  c.script.append("})");
  evaluate(c);
}

void request(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto& c = *static_cast<Ceiling*>(data);
  char* text = jsc_value_to_string(value);
  if (text == nullptr) return;
  bool read = false;
  const long rid = ridOf(text, read);
  c.receivedBytes += static_cast<long>(std::strlen(text));
  g_free(text);
  if (rid >= 0) reply(c, rid, read);
}

void done(WebKitUserContentManager*, JSCValue* value, gpointer data) {
  auto& c = *static_cast<Ceiling*>(data);
  char* text = jsc_value_to_string(value);
  c.result = text != nullptr ? text : "";
  g_free(text);
  g_main_loop_quit(c.loop);
}

std::string encodedBlocks() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text(static_cast<size_t>(kDistinctBlocks) * kDataChars, 'A');
  unsigned x = 12345;
  for (size_t i = 0; i < text.size(); ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    text[i] = kAlphabet[x & 63];
  }
  // A 65,536-byte block ends in one byte of padding pairs: "==".
  for (int b = 0; b < kDistinctBlocks; ++b) {
    const size_t end = static_cast<size_t>(b + 1) * kDataChars;
    text[end - 3] = 'A';
    text[end - 2] = '=';
    text[end - 1] = '=';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "default") != 0 && std::strcmp(argv[1], "named") != 0)) {
    std::fprintf(stderr, "Aufruf: %s default|named BLOCKS PREFIX\n", argv[0]);
    return 2;
  }
  const long blocks = std::strtol(argv[2], nullptr, 10);
  if (blocks <= 0) {
    std::fprintf(stderr, "BLOCKS: eine positive Zahl\n");
    return 2;
  }
  gtk_init();
  Ceiling c;
  c.loop = g_main_loop_new(nullptr, FALSE);
  c.world = std::strcmp(argv[1], "named") == 0 ? kWorld : nullptr;
  c.prefix = argv[3];
  c.encoded = encodedBlocks();
  WebKitUserContentManager* manager = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(manager, "ceiling", c.world);
  webkit_user_content_manager_register_script_message_handler(manager, "done", nullptr);
  g_signal_connect(manager, "script-message-received::ceiling", G_CALLBACK(request), &c);
  g_signal_connect(manager, "script-message-received::done", G_CALLBACK(done), &c);
  WebKitUserScript* bridge =
      c.world != nullptr
          ? webkit_user_script_new_for_world(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, c.world, nullptr, nullptr)
          : webkit_user_script_new(kBridge, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(manager, bridge);
  webkit_user_script_unref(bridge);
  c.web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, nullptr));
  g_object_unref(manager);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(c.web));
  gtk_window_present(GTK_WINDOW(window));
  const std::string base = std::string(kOrigin) + "/viewer?blocks=" + std::to_string(blocks);
  webkit_web_view_load_html(c.web, kPage, base.c_str());
  g_main_loop_run(c.loop);
  std::printf("{\"blocks\":%ld,\"bytes\":%ld,\"page\":%s,\"requestTextBytes\":%ld}\n", blocks, blocks * 65536L,
              c.result.c_str(), c.receivedBytes);
  return 0;
}
