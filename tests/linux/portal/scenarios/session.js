// Scenarios of what a session leaves behind and how it ends: a service worker and stored data for
// the next start to find, and pages that never let go of their main thread.
Object.assign(scenarios, {
  // Registers a worker for the whole origin, which would answer the next start's pages, and stores
  // a value; reports once the worker runs.
  async traceLeave() {
    localStorage.setItem("traceLeave", "gespeichert");
    const registration = await navigator.serviceWorker.register("/sw.js", { scope: "/" });
    await navigator.serviceWorker.ready;
    await caches.open("traceLeave").then((cache) => cache.put("/traceLeave", new Response("gespeichert")));
    await report({ kind: "trace-left", scope: registration.scope, stored: localStorage.getItem("traceLeave"),
      caches: await caches.keys() });
  },

  async traceFind() {
    await report({ kind: "trace-found", controlled: navigator.serviceWorker?.controller != null,
      registrations: (await navigator.serviceWorker?.getRegistrations())?.length ?? 0,
      stored: localStorage.getItem("traceLeave"), caches: await caches.keys() });
  },

  async dialogLoop() {
    await report({ kind: "loop-ready" });
    for (;;) alert("Schleife");
  },

  async spin() {
    await report({ kind: "spin-ready" });
    for (;;);
  },
});
