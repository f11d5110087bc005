// Exchanges for the viewer under a Wayland compositor. There the viewer sees the clipboard only
// while it has the keyboard focus, and the compositor takes a new selection only with the serial
// of a recent input event; so these exchanges wait for a click in the page where they need one.
const nextClick = () => new Promise((resolve) => window.addEventListener("pointerdown", resolve, { once: true }));

const receiveOneFile = async () => {
  const bytes = new TextEncoder().encode("Von der Gegenseite\n");
  return { errors: await send(1, "Gegenseite.txt", bytes), sha256: await sha256(bytes) };
};

Object.assign(scenarios, {
  // Every click reads the clipboard: its text, or its files with their bytes.
  async wlread() {
    await report({ kind: "wlread-ready" });
    for (let click = 1; ; click++) {
      await nextClick();
      const read = await ask({ cmd: "clipboard-read" });
      const results = [];
      for (const offer of read.files ?? []) {
        const fetched = await fetchOffer(offer);
        results.push({ ...offer, error: fetched.error, sha256: fetched.bytes && (await sha256(fetched.bytes)) });
      }
      log(`Zwischenablage gelesen (${click})`, !read.error);
      await report({ kind: "wlread", click, read, results });
    }
  },

  // A received file put on the clipboard with no input event in the viewer at all.
  async wlbare() {
    const received = await receiveOneFile();
    const written = await ask({ cmd: "clipboard-write", ids: [1] });
    await report({ kind: "wlbare", ...received, written });
  },

  // A received file put on the clipboard right after the user clicked in the page.
  async wlclick() {
    const received = await receiveOneFile();
    await report({ kind: "wlclick-ready", ...received });
    await nextClick();
    const written = await ask({ cmd: "clipboard-write", ids: [1] });
    log(written.error ? `clipboard-write: ${written.error}` : "Datei in der Zwischenablage", !written.error);
    await report({ kind: "wlclick", written });
  },
});
