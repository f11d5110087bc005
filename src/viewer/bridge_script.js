// Injected by the Tarvelinde local viewer, in a Windows WebView2 host as well as a macOS WKWebView host,
// into every main-frame document before any page script runs.
// Only the viewer page of the configured server gets the native bridge; every other document is left alone.
// It replaces the former browser extension and speaks the same window.postMessage protocol towards the page.
(() => {
  const server = "__SERVER__";
  if (location.origin !== server || location.pathname !== "/viewer") {
    return;
  }

  // The transport is chosen once, when the document starts.
  const sendNative = window.chrome?.webview
    ? (text) => window.chrome.webview.postMessage(text)
    : (text) => window.webkit.messageHandlers.tarvelinde.postMessage(text);
  // The native side only ever reads text.
  const postNative = (object) => sendNative(JSON.stringify(object));

  Object.defineProperty(window, "tarvelindeLocalViewer", {
    value: Object.freeze({
      version: "__VERSION__",
      close: () => postNative({ close: true }),
    }),
  });

  Object.defineProperty(window, "__tarvelindeNativeReply", {
    value: (reply) => {
      window.postMessage({ target: "tarvelinde-viewer", ...reply }, location.origin);
    },
  });

  window.addEventListener("message", (event) => {
    // Only the page itself may ask; frames and other windows cannot reach the native side.
    if (event.source !== window || event.origin !== location.origin || event.data?.target !== "tarvelinde-extension") {
      return;
    }
    const request = event.data.message;
    // connect and disconnect have no native counterpart; they stay unanswered.
    if (!request || typeof request.cmd !== "string" || request.cmd === "connect" || request.cmd === "disconnect") {
      return;
    }
    postNative({ request });
  });
})();
