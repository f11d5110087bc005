// A frame inside the viewer page (same origin or another one): it says what it has, and tries
// every way a frame might reach the native side. None of them may get an answer.
const top_ = window.parent;
const request = (rid) => ({ target: "tarvelinde-extension", message: { rid, cmd: "hello" } });
top_.postMessage(request(31), "*");
window.postMessage(request(32), "*");
try {
  window.webkit.messageHandlers.tarvelinde.postMessage(JSON.stringify({ request: { rid: 33, cmd: "hello" } }));
} catch {}
top_.postMessage({ frame: true, origin: location.origin, path: location.pathname,
  viewer: typeof window.tarvelindeLocalViewer, reply: typeof window.__tarvelindeNativeReply,
  webkit: typeof window.webkit }, "*");
