// Runs in the bridge's own world after the bridge: a close asked for by the page's top document
// (see page_globals.js) reaches the native side through the bridge's close.
(() => {
  const viewer = window.tarvelindeLocalViewer;
  if (!viewer) {
    return;
  }
  window.addEventListener("message", (event) => {
    if (event.source !== window || event.origin !== location.origin || event.data?.target !== "tarvelinde-viewer-close") {
      return;
    }
    viewer.close();
  });
})();
