// The bridge in its own script world on Linux, in the viewer page's top document: the native
// handler and the reply function live here only. It listens to no window message (each one would
// be decoded again in this world); the page's world hands the requests over as text (see
// page_globals.js), and the text goes to the native side as it is.
(() => {
  const server = "__SERVER__";
  if (location.origin !== server || location.pathname !== "/viewer") {
    return;
  }
  const handler = window.webkit.messageHandlers.tarvelinde;

  Object.defineProperty(window, "__tarvelindeNativeReply", {
    value: (reply) => {
      window.postMessage({ target: "tarvelinde-viewer", ...reply }, location.origin);
    },
  });

  window.addEventListener("tarvelinde-bridge", (event) => {
    if (typeof event.detail === "string") {
      handler.postMessage(event.detail);
    }
  });
})();
