// Navigation scenarios: the page (or a frame in it) tries every way out of the viewer; after each
// the page must still be the viewer page and its bridge must still answer.
const navOther = () => location.origin.replace("127.0.0.1", "localhost");
// A hello that gives up after a second, so that a silenced bridge shows as "none".
const navHello = () => Promise.race([ask({ cmd: "hello" }), sleep(1000).then(() => "none")]);
// How often this scenario's page has been loaded in this window.
const navLoads = (name) => {
  const loads = Number(sessionStorage.getItem(`${name}-loads`) ?? 0) + 1;
  sessionStorage.setItem(`${name}-loads`, String(loads));
  return loads;
};
// Reports every half second that the page is there, with a fresh answer of its bridge.
const navAlive = (kind, extra) => {
  const tick = async () => {
    await report({ kind, reply: await navHello(), href: location.href, ...extra });
    setTimeout(tick, 500);
  };
  tick();
};
const navForm = (method, action, fields) => {
  const form = document.createElement("form");
  form.method = method;
  form.action = action;
  for (const [name, value] of Object.entries(fields)) {
    const input = document.createElement("input");
    input.name = name;
    input.value = value;
    form.append(input);
  }
  document.body.append(form);
  form.submit();
};
const navLink = (href, download) => {
  const link = document.createElement("a");
  link.href = href;
  if (download !== undefined) link.download = download;
  link.textContent = href;
  document.body.append(link);
  link.click();
};

Object.assign(scenarios, {
  // Every way out that has a request: none of them may reach a server.
  async navleave() {
    const other = navOther();
    const ways = [
      () => (location.href = `${other}/foreign?zuweisung`),
      () => navLink(`${other}/foreign?verweis`),
      () => navForm("get", `${other}/foreign`, { formular: "get" }),
      () => navForm("post", `${other}/sink?post`, { geheim: "wert" }),
      () => {
        const meta = document.createElement("meta");
        meta.httpEquiv = "refresh";
        meta.content = `0;url=${other}/foreign?meta`;
        document.head.append(meta);
      },
      () => (location.href = `/viewer?weiter=${encodeURIComponent(`${other}/foreign?umgeleitet`)}`),
      () => (location.href = "/viewer/"),
      () => (location.href = "/logout"),
      () => (location.href = `${other}/redirect?to=${encodeURIComponent(`${location.origin}/viewer?t=navleave_zurueck`)}`),
    ];
    for (const way of ways) {
      way();
      await sleep(1000);
    }
    await report({ kind: "navleave", reply: await navHello(), href: location.href, loads: navLoads("navleave") });
  },

  // about:blank has no request to refuse: the viewer page must come back, by either form.
  async navblank() {
    const loads = navLoads("navblank");
    const next = async () => {
      await sleep(500);
      const step = sessionStorage.getItem("navblank") ?? "assign";
      if (step === "assign") {
        sessionStorage.setItem("navblank", "replace");
        location.href = "about:blank";
      } else if (step === "replace") {
        sessionStorage.setItem("navblank", "done");
        location.replace("about:blank");
      } else {
        navAlive("navblank", { loads });
      }
    };
    // Back from the history's page cache the script does not run again; the page goes on.
    window.addEventListener("pageshow", (event) => event.persisted && next());
    next();
  },

  async navframeblank() { await navFrame("navframeblank", "leer"); },
  async navframeaway() { await navFrame("navframeaway", "fort"); },

  async navhash() {
    location.hash = "hilfe";
    await sleep(300);
    await report({ kind: "navhash", reply: await navHello(), href: location.href });
  },

  async navprint() {
    window.print();
    await sleep(1500);
    await report({ kind: "navprint", reply: await navHello() });
  },

  // A frame answering with an attachment, a download link here and one to the other origin.
  async navdownload() {
    const other = navOther();
    frames([`${other}/download?name=Anhang-Rahmen.txt`]);
    await sleep(1000);
    navLink("/download?name=Anhang-Verweis.txt", "Anhang-Verweis.txt");
    await sleep(1000);
    navLink(`${other}/download?name=Anhang-Fremd.txt`, "Anhang-Fremd.txt");
    await sleep(1500);
    await report({ kind: "navdownload", reply: await navHello(), href: location.href });
  },
});

// A cross-origin frame over the whole page that acts on the top window when it is clicked.
async function navFrame(name, tat) {
  const loads = navLoads(name);
  const frame = document.createElement("iframe");
  frame.src = `${navOther()}/navframe?tat=${tat}`;
  frame.style.cssText = "position:fixed;inset:0;width:100vw;height:100vh;border:0";
  const ready = new Promise((resolve) =>
    window.addEventListener("message", (event) => event.data?.navframe === "ready" && resolve()));
  document.body.append(frame);
  await ready;
  await report({ kind: `${name}-ready`, loads });
  navAlive(`${name}-alive`, { loads });
}
