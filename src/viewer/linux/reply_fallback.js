// Runs in the bridge's own world after the bridge, in every top document. Replies evaluated in this
// world are plain calls of __tarvelindeNativeReply; where the bridge defined none (any document but
// the viewer page) this one takes them and does nothing, as a guarded call would. It lives in this
// world only, so the page's world gets no global from it.
(() => {
  if (Object.prototype.hasOwnProperty.call(window, "__tarvelindeNativeReply")) {
    return;
  }
  Object.defineProperty(window, "__tarvelindeNativeReply", { value: (reply) => {} });
})();
