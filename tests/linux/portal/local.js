// The hand-off page reports which globals it has (none, it is no viewer document for the bridge)
// and moves on to the viewer page with the same query.
fetch("/report", {
  method: "POST",
  body: JSON.stringify({
    kind: "local",
    viewer: typeof window.tarvelindeLocalViewer,
    reply: typeof window.__tarvelindeNativeReply,
    webkit: typeof window.webkit,
  }),
}).finally(() => location.replace("/viewer" + location.search));
