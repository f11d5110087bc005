// A frame inside the viewer page (same origin, another one, or an opaque one): it says what it has,
// and tries every way a frame might reach the native side. None of them may get an answer.
const top_ = window.parent;
const request = (rid) => ({ target: "tarvelinde-extension", message: { rid, cmd: "hello" } });
const failure = (attempt) => {
  try {
    attempt();
    return "reached";
  } catch (error) {
    return error.name;
  }
};
// A document of the top window's origin is the page's own and may do what the page does.
const sameOrigin = failure(() => top_.document) === "reached";
top_.postMessage(request(31), "*");
window.postMessage(request(32), "*");
try {
  window.webkit.messageHandlers.tarvelinde.postMessage(JSON.stringify({ request: { rid: 33, cmd: "hello" } }));
} catch {}
const forged = JSON.stringify({ request: { rid: 34, cmd: "hello" } });
window.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail: forged }));
const dispatch = sameOrigin ? "same origin"
  : failure(() => top_.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail: forged })));
const replyCall = sameOrigin ? "same origin" : failure(() => top_.__tarvelindeNativeReply({ rid: 35 }));
// The document's own origin: an opaque one is "null", where location.origin names the address's.
top_.postMessage({ frame: true, origin: self.origin, path: location.pathname,
  viewer: typeof window.tarvelindeLocalViewer, reply: typeof window.__tarvelindeNativeReply,
  webkit: typeof window.webkit, dispatch, replyCall }, "*");
