// The hand-off page reports which globals it has (none, it is no viewer document for the bridge)
// and moves on to the viewer page with the same query. With "hold" in the query it stays that many
// milliseconds first, and then reports again what it has and which errors reached it.
const hold = Number(new URLSearchParams(location.search).get("hold") ?? 0);
const errors = [];
window.addEventListener("error", (event) => errors.push(String(event.message)));
window.addEventListener("unhandledrejection", (event) => errors.push(String(event.reason)));
const globals = () => ({
  viewer: typeof window.tarvelindeLocalViewer,
  reply: typeof window.__tarvelindeNativeReply,
  webkit: typeof window.webkit,
});
const send = (object) => fetch("/report", { method: "POST", body: JSON.stringify(object) });
send({ kind: "local", ...globals() })
  .then(() => hold && new Promise((resolve) => setTimeout(resolve, hold)))
  .then(() => hold && send({ kind: "local-held", ...globals(), errors }))
  .finally(() => location.replace("/viewer" + location.search));
