// Clipboard exchanges against owners and managers that misbehave.
Object.assign(scenarios, {
  // A clipboard read that its owner never answers, then a request behind it; then reads until the
  // owner answers again.
  async clipstuck() {
    await report({ kind: "clipstuck-ready" });
    await word("clipstuck-owner-stopped");
    const started = Date.now();
    const first = await ask({ cmd: "clipboard-read" });
    const waited = Date.now() - started;
    const hello = await ask({ cmd: "hello", rid: 7 });
    await report({ kind: "clipstuck", first, waited, hello });
    // Every later read is reported with its answer and how long it took, so that a read that never
    // returns the files again shows what it returned instead.
    for (let n = 1; ; n++) {
      const asked = Date.now();
      const again = await ask({ cmd: "clipboard-read" });
      await report({ kind: "clipstuck-later", n, again, waited: Date.now() - asked });
      if (again.files) return report({ kind: "clipstuck-again", again });
      await sleep(200);
    }
  },

  async clipread() {
    const read = await ask({ cmd: "clipboard-read" });
    await report({ kind: "clipread", read });
  },

  // A received file put on the clipboard; the test then quits.
  async clipwrite() {
    const errors = await send(3, "behalten.txt", new TextEncoder().encode("behalten\n"));
    const written = await ask({ cmd: "clipboard-write", ids: [3] });
    await report({ kind: "clipwrite", errors, written });
  },

  // A received file put on the clipboard, then the clipboard read.
  async clipback() {
    const errors = await send(4, "zurück.txt", new TextEncoder().encode("zurück"));
    const written = await ask({ cmd: "clipboard-write", ids: [4] });
    const read = await ask({ cmd: "clipboard-read" });
    await report({ kind: "clipback", errors, written, read });
  },

  // As clipwrite, once the user has clicked into the page or pressed a key.
  async clipclick() {
    const errors = await send(3, "geklickt.txt", new TextEncoder().encode("geklickt\n"));
    const clicked = new Promise((resolve) => {
      addEventListener("pointerdown", resolve, { once: true });
      addEventListener("keydown", resolve, { once: true });
    });
    await report({ kind: "clipclick-ready" });
    await clicked;
    const written = await ask({ cmd: "clipboard-write", ids: [3] });
    await report({ kind: "clipclick", errors, written });
  },
});
