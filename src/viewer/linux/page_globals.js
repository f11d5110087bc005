// The page's own world of the local viewer on Linux. The native bridge runs in a script world of
// its own, which neither the page nor any frame can reach; this gives the top document of the
// viewer page the same two globals the bridge has there, and takes the page's requests as the
// bridge does elsewhere. A request, and a close, cross to the bridge's world as JSON text in the
// detail of an event on this window: a string is shared between worlds as it is, where a window
// message would be decoded once more in the bridge's world, with every large string in it. Only
// this window's own documents can dispatch on it; the native side takes nothing but the two texts
// made here, since the page can dispatch the event itself.
(() => {
  const server = "__SERVER__";
  if (location.origin !== server || location.pathname !== "/viewer") {
    return;
  }

  const toBridge = (object) =>
    window.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail: JSON.stringify(object) }));

  Object.defineProperty(window, "tarvelindeLocalViewer", {
    value: Object.freeze({
      version: "__VERSION__",
      close: () => toBridge({ close: true }),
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
    toBridge({ request });
  });
})();
