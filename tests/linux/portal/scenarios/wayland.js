// Exchanges for the viewer under a Wayland compositor. There the viewer sees the clipboard only
// while it has the keyboard focus, and the compositor takes a new selection only with the serial
// of a recent input event; so these exchanges wait for a click in the page where they need one,
// and report each change of the window's activation (which the page sees as its focus).
const nextClick = () => new Promise((resolve) => window.addEventListener("pointerdown", resolve, { once: true }));

// Calls onChange with every change of document.hasFocus(), the first time at once.
const followFocus = (onChange) => {
  let last = null;
  setInterval(() => {
    const focused = document.hasFocus();
    if (focused === last) return;
    last = focused;
    onChange(focused);
  }, 50);
};
const reportFocus = () => followFocus((focused) => report({ kind: "wlfocus", focused }));

const receiveOneFile = async () => {
  const bytes = new TextEncoder().encode("Von der Gegenseite\n");
  return { errors: await send(1, "Gegenseite.txt", bytes), sha256: await sha256(bytes) };
};

Object.assign(scenarios, {
  // Every click reads the clipboard: its text, or its files with their bytes.
  async wlread() {
    // Each click is waited for from before the report that lets the test click.
    let clicked = nextClick();
    await report({ kind: "wlread-ready" });
    for (let click = 1; ; click++) {
      await clicked;
      clicked = nextClick();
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

  // The clipboard is read once the window first has the keyboard, and again each time it loses it,
  // at once and with no input event; the answer says whether the window had the keyboard again by
  // then.
  async wlblur() {
    reportFocus();
    let losses = 0;
    let first = true;
    followFocus(async (focused) => {
      if (focused && first) {
        first = false;
        return report({ kind: "wlblur-first", read: await ask({ cmd: "clipboard-read" }) });
      }
      if (focused) return;
      const loss = ++losses;
      const read = await ask({ cmd: "clipboard-read" });
      log(`Zwischenablage gelesen (${loss})`, !read.error);
      await report({ kind: "wlblur", loss, read, focusedAtAnswer: document.hasFocus() });
    });
  },

  // A text field for the keys the test sends, once the window has the keyboard.
  async wltyping() {
    const field = document.createElement("textarea");
    document.body.append(field);
    field.focus();
    reportFocus();
    let last = null;
    setInterval(() => {
      if (field.value === last) return;
      last = field.value;
      report({ kind: "typing", value: field.value });
    }, 100);
  },

  // A received file put on the clipboard with no input event in the viewer at all; then, on a
  // click, the clipboard read.
  async wlbare() {
    const received = await receiveOneFile();
    const written = await ask({ cmd: "clipboard-write", ids: [1], rid: 41 });
    const clicked = nextClick();
    await report({ kind: "wlbare", ...received, written });
    await clicked;
    await report({ kind: "wlbare-read", read: await ask({ cmd: "clipboard-read" }) });
  },

  // A received file put on the clipboard right after the user clicked in the page.
  async wlclick() {
    reportFocus();
    const received = await receiveOneFile();
    const clicked = nextClick();
    await report({ kind: "wlclick-ready", ...received });
    await clicked;
    const written = await ask({ cmd: "clipboard-write", ids: [1], rid: 42 });
    log(written.error ? `clipboard-write: ${written.error}` : "Datei in der Zwischenablage", !written.error);
    await report({ kind: "wlclick", written });
  },
});
