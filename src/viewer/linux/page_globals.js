// The page's own world of the local viewer on Linux. The native bridge runs in a script world of
// its own, which neither the page nor any frame can reach; this gives the top document of the
// viewer page the same two globals the bridge has there. Closing travels to the bridge's world as
// a message of the top document, which is the only sender that world accepts.
(() => {
  const server = "__SERVER__";
  if (location.origin !== server || location.pathname !== "/viewer") {
    return;
  }

  Object.defineProperty(window, "tarvelindeLocalViewer", {
    value: Object.freeze({
      version: "__VERSION__",
      close: () => window.postMessage({ target: "tarvelinde-viewer-close" }, location.origin),
    }),
  });

  Object.defineProperty(window, "__tarvelindeNativeReply", {
    value: (reply) => {
      window.postMessage({ target: "tarvelinde-viewer", ...reply }, location.origin);
    },
  });
})();
