// The stand-in's viewer page: speaks the bridge protocol as the portal does and runs the exchange
// that the launch token names (its part before the first "_"). Every outcome is reported to the
// stand-in server.
const scenario = new URLSearchParams(location.search).get("t")?.split("_")[0] ?? "";
const log = (text, ok = true) => {
  const item = document.createElement("li");
  item.textContent = text;
  item.className = ok ? "ok" : "bad";
  document.getElementById("log").append(item);
};
const report = (object) => fetch("/report", { method: "POST", body: JSON.stringify(object) });
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
// Waits until the test says the word (Portal.say): for a step that the test takes outside the page.
// A refused main-frame load stops the document's other loads, this one too: it is then asked again.
const word = async (name) => {
  for (;;) {
    const heard = await fetch(`/word?name=${encodeURIComponent(name)}`, { cache: "no-store" }).catch(() => null);
    if (heard?.ok) return heard.text();
    await sleep(100);
  }
};
// Requests a bulk scenario keeps on their way at once; the queue holds 256.
const LANES = 64;
// A bulk scenario's clock starts once the page has settled: its first paint compiles the renderer's
// shaders, which under software GL takes a core for a while (the engine benchmark's ceiling waits as
// long).
const SETTLE_MS = 1500;

// Replies by rid; every reply is kept for the scenario to look at, but for the bulk scenarios, where
// keeping them would keep gigabytes alive and measure the page's garbage collector.
const waiting = new Map();
const replies = [];
let keepReplies = true;
window.addEventListener("message", (event) => {
  if (event.source !== window || event.data?.target !== "tarvelinde-viewer") return;
  if (keepReplies) replies.push(event.data);
  const resolve = waiting.get(event.data.rid);
  if (resolve) {
    waiting.delete(event.data.rid);
    resolve(event.data);
  }
});
let nextRid = 100;
const post = (message) => window.postMessage({ target: "tarvelinde-extension", message }, location.origin);
const ask = (message) => {
  const rid = message.rid ?? nextRid++;
  return new Promise((resolve) => {
    waiting.set(rid, resolve);
    post({ ...message, rid });
  });
};

// Deterministic bytes, different in every block, so a misplaced block cannot go unnoticed.
const bytesOf = (size, seed) => {
  const bytes = new Uint8Array(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    x ^= x << 13; x >>>= 0; x ^= x >>> 17; x ^= x << 5; x >>>= 0;
    bytes[i] = x & 0xff;
  }
  return bytes;
};
const base64 = (bytes) => {
  let text = "";
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(text);
};
const unbase64 = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
const sha256 = async (bytes) =>
  [...new Uint8Array(await crypto.subtle.digest("SHA-256", bytes))].map((b) => b.toString(16).padStart(2, "0")).join("");

const send = async (id, name, bytes) => {
  const errors = [];
  const begun = await ask({ cmd: "begin", id, name, size: bytes.length });
  if (begun.error) errors.push(begun.error);
  for (let offset = 0; offset < bytes.length; offset += 65536) {
    const chunk = await ask({ cmd: "chunk", id, offset, data: base64(bytes.subarray(offset, offset + 65536)) });
    if (chunk.error) errors.push(chunk.error);
  }
  const finished = await ask({ cmd: "finish", id });
  if (finished.error) errors.push(finished.error);
  return errors;
};

const fetchOffer = async (offer) => {
  const parts = [];
  for (let offset = 0; offset < offer.size; offset += 65536) {
    const block = await ask({ cmd: "read", id: offer.id, offset, length: 65536 });
    if (block.error) return { error: block.error };
    parts.push(unbase64(block.data ?? ""));
  }
  const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
  let at = 0;
  for (const part of parts) { all.set(part, at); at += part.length; }
  return { bytes: all };
};

const record = async (id, name, blocks) => {
  const begun = await ask({ cmd: "record-begin", id, name });
  let offset = 0;
  const errors = begun.error ? [begun.error] : [];
  for (const block of blocks) {
    const written = await ask({ cmd: "record-chunk", id, offset, data: base64(block) });
    if (written.error) errors.push(written.error);
    offset += block.length;
  }
  const ended = await ask({ cmd: "record-end", id });
  if (ended.error) errors.push(ended.error);
  return { path: begun.text, ended: ended.text, errors };
};

// Frames of the sources; a source that begins "sandbox:" is loaded in a frame of an opaque origin.
const frames = (sources) => {
  const seen = [];
  window.addEventListener("message", (event) => {
    if (event.data?.frame) seen.push(event.data);
  });
  for (const src of sources) {
    const frame = document.createElement("iframe");
    if (src.startsWith("sandbox:")) frame.sandbox = "allow-scripts";
    frame.src = src.replace(/^sandbox:/, "");
    document.body.append(frame);
  }
  return seen;
};

const scenarios = {
  async hello() {
    const reply = await ask({ cmd: "hello", rid: 5 });
    log("hello beantwortet");
    await report({ kind: "hello", reply, globals: [typeof tarvelindeLocalViewer, typeof __tarvelindeNativeReply],
      version: window.tarvelindeLocalViewer?.version, webkit: typeof window.webkit });
  },

  async frames() {
    const other = location.origin.replace("127.0.0.1", "localhost");
    const seen = frames([`${location.origin}/frame`, `${location.origin}/viewer/`, `${other}/viewer`, `${other}/frame`,
      `sandbox:${location.origin}/frame`]);
    // A forged native call from the page's own world reaches nothing: there is no handler here.
    let forged = "sent";
    try {
      window.webkit.messageHandlers.tarvelinde.postMessage(JSON.stringify({ request: { rid: 41, cmd: "hello" } }));
    } catch {
      forged = "no handler";
    }
    const control = await ask({ cmd: "hello", rid: 1 });
    // The four frames that are no viewer page say what they see; then a while for any stray reply.
    for (let waited = 0; waited < 20000 && seen.length < 4; waited += 100) await sleep(100);
    await sleep(500);
    await report({ kind: "frames", control, forged, rids: replies.map((r) => r.rid), frames: seen });
  },

  // The road from this world to the bridge's, taken by the page itself with texts the page's
  // world never makes: only the well-formed request is answered, and nothing closes the window.
  async road() {
    const texts = [
      ' {"request":{"rid":61,"cmd":"hello"}}', '{"request":{"rid":62,"cmd":"connect"}}',
      '{"request":{"rid":63,"cmd":"disconnect"}}', '{"request":{"rid":64}}',
      '{"request":{"rid":65,"cmd":"hello"},"close":true}', '{"close":true,"request":{"rid":66,"cmd":"hello"}}',
      '{"Close":true}', '{"close": true}', '{"close":true} ', '{"request":{"rid":67,"cmd":"hello"}} {}',
    ];
    for (const detail of texts) window.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail }));
    window.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail: { request: { rid: 68, cmd: "hello" } } }));
    window.dispatchEvent(new CustomEvent("tarvelinde-bridge", { detail: '{"request":{"rid":69,"cmd":"hello"}}' }));
    const control = await ask({ cmd: "hello", rid: 70 });
    await sleep(1500);
    await report({ kind: "road", control, rids: replies.map((r) => r.rid) });
  },

  async burst() {
    await report({ kind: "burst-ready" });
    // The first request holds the worker (the clipboard owner answers only when the test lets it;
    // the test says when the owner holds it); the burst behind it fills the queue.
    post({ rid: 1000, cmd: "clipboard-read" });
    await word("burst-worker-held");
    for (let rid = 1; rid <= 300; rid++) post({ rid, cmd: "hello" });
    // Those beyond the queue are answered at once; then a while for any other answer to show.
    for (let waited = 0; waited < 20000 && replies.filter((r) => r.error).length < 44; waited += 50) await sleep(50);
    await sleep(500);
    await report({ kind: "burst-held", rids: replies.map((r) => r.rid), busy: replies.filter((r) => r.error).length });
    while (!replies.some((r) => r.rid === 1000) || replies.filter((r) => !r.error && r.rid <= 300).length < 256) {
      await sleep(100);
    }
    await report({ kind: "burst", replies: replies.map((r) => ({ rid: r.rid, error: r.error })) });
  },

  // A received file, then a clipboard read that the clipboard's owner does not answer.
  async hold() {
    const errors = await send(2, "unterwegs.txt", new TextEncoder().encode("unterwegs\n"));
    post({ rid: 77, cmd: "clipboard-read" });
    await report({ kind: "hold-waiting", errors });
  },

  async transfer() {
    const bytes = bytesOf(3 * 1024 * 1024 + 12345, 7);
    const errors = await send(1, "Bericht 2026.bin", bytes);
    log("Datei empfangen");
    const written = await ask({ cmd: "clipboard-write", ids: [1], rid: 9 });
    await report({ kind: "transfer", sha256: await sha256(bytes), size: bytes.length, errors, clipboard: written });
  },

  async offer() {
    const read = await ask({ cmd: "clipboard-read" });
    const offers = read.files ?? [];
    const results = [];
    for (const offer of offers) {
      const fetched = await fetchOffer(offer);
      results.push({ ...offer, error: fetched.error, sha256: fetched.bytes && (await sha256(fetched.bytes)) });
    }
    await report({ kind: "offer", read, results });
  },

  async record() {
    const blocks = [bytesOf(65536, 1), bytesOf(65536, 2), bytesOf(1000, 3)];
    const result = await record(3, "Sitzung.webm", blocks);
    const all = new Uint8Array(65536 * 2 + 1000);
    all.set(blocks[0]); all.set(blocks[1], 65536); all.set(blocks[2], 131072);
    await report({ kind: "record", ...result, sha256: await sha256(all) });
  },

  async navigate() {
    const other = location.origin.replace("127.0.0.1", "localhost");
    const seen = frames([`${other}/frame`]);
    // Stopping a foreign main-frame load stops the document's other loads too: let the frame
    // arrive first.
    for (let i = 0; i < 50 && seen.length === 0; i++) await sleep(100);
    const popup = window.open(`${other}/foreign?popup`);
    await report({ kind: "navigate-ready", popup: popup === null ? "none" : "window" });
    location.href = `${other}/foreign?top`;
    await sleep(2000);
    location.href = "mailto:support@example.com";
    await sleep(1500);
    await report({ kind: "navigate", href: location.href, frames: seen });
  },

  // A text field with the focus; every change of its text, and of whether the page has the
  // keyboard (an open menu takes it), is reported.
  async typing() {
    const field = document.createElement("textarea");
    document.body.append(field);
    field.focus();
    let last = null;
    setInterval(() => {
      const now = { value: field.value, focused: document.hasFocus() };
      if (last !== null && now.value === last.value && now.focused === last.focused) return;
      last = now;
      report({ kind: "typing", ...now });
    }, 100);
  },

  async close() {
    await report({ kind: "close-ready" });
    await sleep(200);
    tarvelindeLocalViewer.close();
  },

  // 256 MiB through the bridge into a file, LANES requests on their way. Every block is one of its
  // own: its number in its first six bytes, then one of 64 encoded blocks, so that the page's own
  // base64 work stays out of it (the engine benchmark's ceiling makes its blocks the same way).
  async benchsend() {
    keepReplies = false;
    const total = 256 * 1024 * 1024;
    const encoded = Array.from({ length: 64 }, (_, i) => base64(bytesOf(65536, i + 1)));
    const stamp = (n) => btoa(String.fromCharCode(n & 255, (n >>> 8) & 255, (n >>> 16) & 255, n >>> 24, 0, 0));
    await sleep(SETTLE_MS);
    const begun = await ask({ cmd: "begin", id: 9, name: "bench.bin", size: total });
    const started = performance.now();
    let next = 0;
    const errors = [];
    const lane = async () => {
      while (next < total / 65536) {
        const block = next++;
        const data = stamp(block) + encoded[block % 64].slice(8);
        const reply = await ask({ cmd: "chunk", id: 9, offset: block * 65536, data });
        if (reply.error) errors.push(reply.error);
      }
    };
    await Promise.all(Array.from({ length: LANES }, lane));
    // The chunks alone, apart from the finish, which waits for the file to reach the disk.
    const streamed = (performance.now() - started) / 1000;
    const finished = await ask({ cmd: "finish", id: 9 });
    const seconds = (performance.now() - started) / 1000;
    await report({ kind: "benchsend", bytes: total, seconds, streamed, begun, finished, errors: errors.slice(0, 3) });
  },

  // The file on the clipboard read into the page in 64 KiB blocks, LANES on their way.
  async benchread(kind = "benchread") {
    keepReplies = false;
    const read = await ask({ cmd: "clipboard-read" });
    const offer = read.files?.[0];
    if (!offer) return report({ kind, error: read.error ?? "no file" });
    await sleep(SETTLE_MS);
    const started = performance.now();
    let next = 0;
    let chars = 0;
    const lane = async () => {
      while (next * 65536 < offer.size) {
        const offset = next++ * 65536;
        const reply = await ask({ cmd: "read", id: offer.id, offset, length: 65536 });
        chars += reply.data?.length ?? 0;
      }
    };
    await Promise.all(Array.from({ length: LANES }, lane));
    const seconds = (performance.now() - started) / 1000;
    await report({ kind, bytes: offer.size, chars, seconds });
  },

  // The same read by a page that keeps a large heap alive all the while (3 million small objects),
  // which every collection of the engine has to walk.
  async benchheap() {
    const held = Array.from({ length: 3_000_000 }, (_, i) => ({ i, text: `Eintrag ${i}`, list: [i, i + 1] }));
    await scenarios.benchread("benchheap");
    if (held.length !== 3_000_000) await report({ kind: "page-error", message: "heap lost" });
  },

  async demo() {
    const hello = await ask({ cmd: "hello" });
    log(hello.error ? `hello: ${hello.error}` : "Verbindung zum lokalen Viewer steht (hello)", !hello.error);
    const text = new TextEncoder().encode("Hallo vom Tarvelinde-Portal.\n");
    const errors = await send(1, "Gruss vom Portal.txt", text);
    log(errors.length ? `Datei: ${errors.join("; ")}` : "Datei \u201eGruss vom Portal.txt\u201c im Sitzungsordner abgelegt",
      !errors.length);
    const clip = await ask({ cmd: "clipboard-read" });
    const seen = clip.error ? clip.error : clip.files ? `${clip.files.length} Datei(en)` : `Text \u201e${clip.text ?? ""}\u201c`;
    log(`Zwischenablage gelesen: ${seen}`, !clip.error);
    const recorded = await record(1, "Demo-Aufzeichnung.webm", [bytesOf(4096, 9)]);
    log(recorded.errors.length ? `Aufzeichnung: ${recorded.errors.join("; ")}` : `Aufzeichnung gespeichert: ${recorded.ended}`,
      !recorded.errors.length);
    await report({ kind: "demo", hello, errors, clip, recorded });
  },
};

(async () => {
  await report({ kind: "viewer", scenario, href: location.href,
    globals: [typeof window.tarvelindeLocalViewer, typeof window.__tarvelindeNativeReply] });
  const run = scenarios[scenario];
  if (run) await run();
})().catch((error) => report({ kind: "page-error", message: String(error?.stack ?? error) }));
