// Clipboard exchanges against owners and managers that misbehave.
Object.assign(scenarios, {
  // A clipboard read that its owner never answers, then a request behind it; then reads until the
  // owner answers again.
  async clipstuck() {
    await report({ kind: "clipstuck-ready" });
    const started = Date.now();
    const first = await ask({ cmd: "clipboard-read" });
    const waited = Date.now() - started;
    const hello = await ask({ cmd: "hello" });
    await report({ kind: "clipstuck", first, waited, hello });
    for (;;) {
      const again = await ask({ cmd: "clipboard-read" });
      if (again.files) return report({ kind: "clipstuck-again", again });
      await sleep(200);
    }
  },

  async cliptext() {
    const read = await ask({ cmd: "clipboard-read" });
    await report({ kind: "cliptext", read });
  },

  // A received file put on the clipboard; the test then quits.
  async clipwrite() {
    const errors = await send(3, "behalten.txt", new TextEncoder().encode("behalten\n"));
    const written = await ask({ cmd: "clipboard-write", ids: [3] });
    await report({ kind: "clipwrite", errors, written });
  },
});
