// Navigation scenarios: the page (or a frame in it) tries every way out of the viewer; after each
// the page must still be the viewer page and its bridge must still answer.
const navOther = () => location.origin.replace("127.0.0.1", "localhost");
// A hello that gives up after ten seconds, so that a silenced bridge shows as "none".
const navHello = () => Promise.race([ask({ cmd: "hello" }), sleep(10000).then(() => "none")]);
// How often this scenario's page has been loaded in this window.
const navLoads = (name) => {
  const loads = Number(sessionStorage.getItem(`${name}-loads`) ?? 0) + 1;
  sessionStorage.setItem(`${name}-loads`, String(loads));
  return loads;
};
// Reports every half second that the page is there, with a fresh answer of its bridge. A refused
// main-frame load stops the document's other loads, a report on its way too: the next one follows.
const navAlive = (kind, extra) => {
  const tick = async () => {
    try {
      await report({ kind, reply: await navHello(), href: location.href, ...extra });
    } catch {
      // Sent again with the next tick.
    }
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
  // Every way out that has a request: none of them may reach a server. The next way is taken once
  // the test has seen the browser get the address of the one before.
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
    for (const [index, way] of ways.entries()) {
      way();
      await word(`navleave-${index + 1}`);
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

// An element over the whole page, and a promise of the page's own click on it. It goes only after
// the click's task, so that a form can still be submitted.
const navCover = (element) => {
  element.style.cssText = "position:fixed;inset:0;display:block;width:100vw;height:100vh;margin:0;z-index:9";
  document.body.append(element);
  return new Promise((resolve) =>
    element.addEventListener("click", () => setTimeout(() => (element.remove(), resolve())), { once: true }));
};
const navAnchor = (href, attributes = {}) => {
  const link = document.createElement("a");
  link.href = href;
  link.textContent = href;
  for (const [name, value] of Object.entries(attributes)) link.setAttribute(name, value);
  return link;
};
// Each step puts its element over the page, says so, and waits for the test's real click on it.
const navSteps = async (name, steps) => {
  for (const [step, element] of steps.entries()) {
    const clicked = navCover(element());
    await report({ kind: `${name}-target`, step });
    await clicked;
  }
};
const navSettle = (promise) => promise.then((value) => `ok ${value}`, (error) => `fehler ${error?.message ?? error}`);

Object.assign(scenarios, {
  // Loads under way while the user clicks a foreign link, a link to a new window and a form: the
  // test releases them only after the browser got the three addresses.
  async navclick() {
    const other = navOther();
    const socket = new WebSocket(`wss://${location.host}/socket`);
    const opened = new Promise((resolve) => socket.addEventListener("open", resolve, { once: true }));
    const loads = {
      fetch: navSettle(fetch("/slow?eigen").then((r) => r.text())),
      fremd: navSettle(fetch(`${other}/slow?fremd`).then((r) => r.text())),
      xhr: navSettle(new Promise((resolve, reject) => {
        const request = new XMLHttpRequest();
        request.open("GET", "/slow?xhr");
        request.onload = () => resolve(request.responseText);
        request.onerror = () => reject(new Error("error"));
        request.onabort = () => reject(new Error("abort"));
        request.send();
      })),
      socket: navSettle(new Promise((resolve, reject) => {
        socket.onmessage = (event) => resolve(event.data);
        socket.onclose = (event) => reject(new Error(`close ${event.code}`));
      })),
    };
    await opened;
    const form = () => {
      const element = document.createElement("form");
      element.action = `${other}/foreign`;
      const field = document.createElement("input");
      field.type = "hidden";
      field.name = "formular";
      field.value = "klick";
      const button = document.createElement("button");
      button.textContent = "Senden";
      button.style.cssText = "width:100%;height:100%";
      element.append(field, button);
      return element;
    };
    await navSteps("navclick", [
      () => navAnchor(`${other}/foreign?klick`),
      () => navAnchor(`${other}/foreign?neu`, { target: "_blank" }),
      form,
    ]);
    const results = {};
    for (const [load, settled] of Object.entries(loads)) results[load] = await settled;
    await report({ kind: "navclick", results, reply: await navHello(), href: location.href });
  },

  // The page routes its own links, and then tries to take the viewer's listener away by opening
  // its document anew: a foreign link afterwards still goes to the browser without a load.
  async navroute() {
    const other = navOther();
    const routed = [];
    document.addEventListener("click", (event) => {
      const link = event.target.closest?.("a[data-route]");
      if (!link) return;
      event.preventDefault();
      history.pushState({}, "", link.href);
      routed.push(location.pathname);
    });
    await navSteps("navroute", [() => navAnchor("/portal/hilfe", { "data-route": "" })]);
    const socket = new WebSocket(`wss://${location.host}/socket`);
    const message = navSettle(new Promise((resolve, reject) => {
      socket.onmessage = (event) => resolve(event.data);
      socket.onclose = (event) => reject(new Error(`close ${event.code}`));
    }));
    const fetched = navSettle(fetch("/slow?route").then((r) => r.text()));
    await new Promise((resolve) => socket.addEventListener("open", resolve, { once: true }));
    document.open();
    document.write("<!doctype html><title>Neu</title><body></body>");
    document.close();
    await sleep(0);
    await navSteps("navroute", [() => navAnchor(`${other}/foreign?nachher`)]);
    await report({ kind: "navroute", routed, socket: await message, fetched: await fetched });
  },
});

Object.assign(scenarios, {
  // A same-origin download link, clicked; then an assignment of a new viewer document with a
  // fragment. Neither may be requested.
  async navbefore() {
    await navSteps("navbefore", [() => navAnchor("/download?name=Anhang-Klick.txt", { download: "Anhang-Klick.txt" })]);
    location.assign(`/viewer?t=navbefore_weiter#x`);
    await report({ kind: "navbefore-assigned" });
  },

  // The viewer address answers with a redirect to data: and then to about:blank: each time the
  // viewer document must come back.
  async navredirect() {
    const loads = navLoads("navredirect");
    const step = sessionStorage.getItem("navredirect") ?? "data";
    if (step === "data") {
      sessionStorage.setItem("navredirect", "blank");
      location.href = `/viewer?weiter=${encodeURIComponent("data:text/html,<p>weiss</p>")}`;
    } else if (step === "blank") {
      sessionStorage.setItem("navredirect", "done");
      location.href = `/viewer?weiter=${encodeURIComponent("about:blank")}`;
    } else {
      await report({ kind: "navredirect", loads, reply: await navHello(), href: location.href });
    }
  },

  // A file input over the page: a real click on it must show no chooser, and the page no file.
  async navfile() {
    const input = document.createElement("input");
    input.type = "file";
    const cancelled = new Promise((resolve) => input.addEventListener("cancel", () => resolve("cancel"), { once: true }));
    const changed = new Promise((resolve) => input.addEventListener("change", () => resolve("change"), { once: true }));
    await navSteps("navfile", [() => input]);
    const outcome = await Promise.race([cancelled, changed]);
    await report({ kind: "navfile", outcome, files: input.files.length, reply: await navHello() });
  },
});

Object.assign(scenarios, {
  // A foreign link over the page, for the context menu; a load under way meanwhile.
  async navmenu() {
    const fetched = navSettle(fetch("/slow?menue").then((r) => r.text()));
    document.body.append(Object.assign(navAnchor(`${navOther()}/foreign?menue`), {
      style: "position:fixed;inset:0;display:block;font-size:40px;background:#fff",
    }));
    await report({ kind: "navmenu-target" });
    await report({ kind: "navmenu", fetched: await fetched });
  },
});
