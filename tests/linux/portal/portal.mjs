// A local stand-in for the remote-support portal: HTTPS on 127.0.0.1 (and, as a second origin, on
// localhost) with a certificate (a leaf signed by a test CA) made when it starts. Its viewer page runs the bridge exchange that
// the launch token names and reports every result to the server, where the tests (or the demo)
// wait for them.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { EventEmitter } from "node:events";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from "node:fs";
import https from "node:https";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

// The stand-in's certificate, made in a folder (without one, a temporary one that goes when the
// process ends): a small test CA, valid for two days, and the server's leaf that it signs, valid for
// a day, for the loopback names, with the purpose and key usage Apple's TLS checks require of a
// server. A Mac test build trusts the CA as its only anchor (`ca`); WebKitGTK's per-host allowance
// compares the server's own certificate, so the Linux viewer is given the leaf (`cert`). The
// extensions come from a config file, which every openssl takes (macOS's LibreSSL has no -addext).
const certificateConfig = `[req]
distinguished_name = name
prompt = no
[name]
CN = 127.0.0.1
[test_ca]
basicConstraints = critical, CA:TRUE, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[portal]
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, IP:::1, DNS:localhost
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
`;

export function makeCertificate(folder) {
  if (folder === undefined) {
    folder = mkdtempSync(join(tmpdir(), "tv-portal-"));
    const made = folder;
    process.on("exit", () => rmSync(made, { recursive: true, force: true }));
  }
  const file = (name) => join(folder, name);
  const [config, caKey, ca, key, request, cert] =
    ["openssl.cnf", "test-ca.key", "test-ca.pem", "portal.key", "portal.csr", "portal.pem"].map(file);
  writeFileSync(config, certificateConfig);
  const openssl = (...args) => execFileSync("openssl", args, { stdio: "ignore" });
  openssl("req", "-x509", "-config", config, "-extensions", "test_ca", "-newkey", "rsa:2048", "-nodes",
    "-keyout", caKey, "-out", ca, "-days", "2", "-subj", "/CN=Tarvelinde Viewer test CA");
  openssl("req", "-new", "-config", config, "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", request,
    "-subj", "/CN=127.0.0.1");
  openssl("x509", "-req", "-in", request, "-CA", ca, "-CAkey", caKey, "-set_serial", String(Date.now()),
    "-days", "1", "-extfile", config, "-extensions", "portal", "-sha256", "-out", cert);
  rmSync(request, { force: true });
  return { key, cert, ca };
}

// The viewer page's script: page.js, then every file of scenarios/ in name order, each of which adds
// its exchanges to page.js's table with Object.assign(scenarios, {...}). One script, so the table is
// complete before the page looks its scenario up.
const pageScript = () => {
  const folder = join(here, "scenarios");
  const extra = existsSync(folder) ? readdirSync(folder).filter((name) => name.endsWith(".js")).sort() : [];
  return [join(here, "page.js"), ...extra.map((name) => join(folder, name))]
    .map((file) => readFileSync(file, "utf8")).join("\n");
};

const html = (title, body) =>
  `<!doctype html><html lang="de"><head><meta charset="utf-8"><title>${title}</title>` +
  `<link rel="stylesheet" href="/portal.css"></head><body>${body}</body></html>`;

export class Portal extends EventEmitter {
  constructor({ port, certificate }) {
    super();
    this.port = port;
    this.certificate = certificate;
    this.reports = [];
    this.requests = [];
    // Every request with what a server would hold against it: its method and the cookie it carried.
    this.log = [];
    // Answers of /slow and messages of the WebSocket, held until release() lets them go.
    this.held = [];
    this.released = false;
    // Words the test has said, and the page's requests that wait for one.
    this.said = new Set();
    this.listening = new Map();
  }

  // Lets every held answer go, and every one that comes later.
  release() {
    this.released = true;
    for (const answer of this.held.splice(0)) answer();
  }

  hold(answer) {
    if (this.released) answer();
    else this.held.push(answer);
  }

  get origin() { return `https://127.0.0.1:${this.port}`; }
  get otherOrigin() { return `https://localhost:${this.port}`; }

  async start() {
    const options = { key: readFileSync(this.certificate.key), cert: readFileSync(this.certificate.cert) };
    this.server = https.createServer(options, (request, response) => this.serve(request, response));
    this.server.on("upgrade", (request, socket) => this.webSocket(request, socket));
    await new Promise((resolve, reject) => {
      this.server.once("error", reject);
      this.server.listen(this.port, "127.0.0.1", resolve);
    });
    return this;
  }

  async stop() {
    this.server.closeAllConnections?.();
    await new Promise((resolve) => this.server.close(resolve));
  }

  // Resolves with the first report of this kind (and, if given, that match accepts) that arrives
  // or has arrived after `since`.
  waitFor(kind, { timeout = 20000, since = 0, match = () => true } = {}) {
    const fits = (report) => report.kind === kind && match(report);
    const found = this.reports.slice(since).find(fits);
    if (found) return Promise.resolve(found);
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.off("report", listen);
        reject(new Error(`no report "${kind}" within ${timeout} ms; had: ${this.reports.map((r) => r.kind).join(", ")}`));
      }, timeout);
      const listen = (report) => {
        if (!fits(report)) return;
        clearTimeout(timer);
        this.off("report", listen);
        resolve(report);
      };
      this.on("report", listen);
    });
  }

  // A WebSocket that is opened and, once released, sends one text message "fertig".
  webSocket(request, socket) {
    const key = request.headers["sec-websocket-key"];
    this.log.push({ method: "GET", host: request.headers.host, path: "/socket", cookie: request.headers.cookie ?? "" });
    if (!key) return socket.destroy();
    const accept = createHash("sha1").update(key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11").digest("base64");
    socket.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n" +
      `Sec-WebSocket-Accept: ${accept}\r\n\r\n`);
    socket.on("error", () => {});
    socket.on("data", () => {});
    this.hold(() => socket.writable && socket.write(Buffer.concat([Buffer.from([0x81, 6]), Buffer.from("fertig")])));
  }

  // Says a word that the page waits for (GET /word?name=...): the waiting request is answered now,
  // a later one at once (words stay said for the stand-in's life, so rows use names of their own).
  // This is how a scenario learns that the test has done its part.
  say(name) {
    this.said.add(name);
    for (const answer of this.listening.get(name) ?? []) answer();
    this.listening.delete(name);
  }

  serve(request, response) {
    const url = new URL(request.url, `https://${request.headers.host}`);
    this.requests.push(`${url.host}${url.pathname}`);
    this.log.push({ method: request.method, host: url.host, path: url.pathname, cookie: request.headers.cookie ?? "" });
    this.emit("request", url);
    const send = (status, type, body) => {
      response.writeHead(status, { "content-type": type, "cache-control": "no-store" });
      response.end(body);
    };
    if (request.method === "POST" && url.pathname === "/report") {
      let body = "";
      request.setEncoding("utf8");
      request.on("data", (part) => (body += part));
      request.on("end", () => {
        const report = JSON.parse(body);
        this.reports.push(report);
        this.emit("report", report);
        send(204, "text/plain", "");
      });
      return;
    }
    if (url.pathname === "/word") {
      const name = url.searchParams.get("name");
      const answer = () => send(200, "text/plain", name);
      if (this.said.has(name)) return answer();
      if (!this.listening.has(name)) this.listening.set(name, []);
      this.listening.get(name).push(answer);
      return;
    }
    const redirect = (to) => {
      response.writeHead(302, { location: to, "cache-control": "no-store" });
      response.end();
    };
    switch (url.pathname) {
      case "/viewer/local":
        // The portal's hand-off page: it has no bridge; it reports what it sees and moves on.
        return send(200, "text/html; charset=utf-8", html("Tarvelinde Portal", `<script src="/local.js"></script>`));
      case "/viewer":
        if (url.searchParams.has("weiter")) return redirect(url.searchParams.get("weiter"));
        // The session a portal link such as /logout would end if the viewer requested it.
        response.setHeader("set-cookie", "sitzung=offen; Path=/; Secure");
        return send(200, "text/html; charset=utf-8", html("Tarvelinde Portal",
          `<div id="marker"></div><h1>Tarvelinde Portal &ndash; lokaler Viewer</h1><ol id="log"></ol>` +
          `<script src="/page.js"></script>`));
      case "/viewer/":
      case "/frame":
        return send(200, "text/html; charset=utf-8", html("Rahmen", `<p>Rahmen</p><script src="/frame.js"></script>`));
      case "/foreign":
        return send(200, "text/html; charset=utf-8", html("Fremd", `<p>Fremde Seite</p>`));
      case "/redirect":
        return redirect(url.searchParams.get("to"));
      case "/logout":
        return send(200, "text/html; charset=utf-8", html("Abgemeldet", "<p>Abgemeldet</p>"));
      case "/slow":
        // An answer held until the test releases it, readable by the page from either origin.
        return this.hold(() => {
          response.writeHead(200, { "content-type": "text/plain", "cache-control": "no-store",
            "access-control-allow-origin": "*" });
          response.end(`langsam ${url.search}`);
        });
      case "/download":
        response.setHeader("content-disposition", `attachment; filename="${url.searchParams.get("name")}"`);
        return send(200, "application/octet-stream", "NAVDOWNLOAD\n");
      case "/navframe":
        // A frame that fills the page and, when clicked, does with the top window what its query says.
        return send(200, "text/html; charset=utf-8", html("Rahmen",
          `<button id="b" style="position:fixed;inset:0;width:100%;height:100%">Klick</button><script>` +
          `const tat = new URLSearchParams(location.search).get("tat");` +
          `document.getElementById("b").onclick = () => { fetch("/report", { method: "POST", keepalive: true,` +
          ` body: JSON.stringify({ kind: "navframe-clicked" }) });` +
          ` if (tat === "leer") top.location.replace("about:blank"); else top.location = location.origin + "/foreign?rahmen"; };` +
          `parent.postMessage({ navframe: "ready" }, "*");</script>`));
      case "/sw.js":
        // A service worker that puts itself in charge of every page of the origin it can reach.
        return send(200, "text/javascript; charset=utf-8",
          "self.addEventListener('install', () => self.skipWaiting());" +
          "self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));" +
          "self.addEventListener('fetch', (event) => event.respondWith(fetch(event.request)));");
      case "/page.js":
        return send(200, "text/javascript; charset=utf-8", pageScript());
      case "/local.js":
      case "/frame.js":
      case "/portal.css": {
        const type = url.pathname.endsWith(".css") ? "text/css" : "text/javascript";
        return send(200, `${type}; charset=utf-8`, readFileSync(join(here, url.pathname.slice(1))));
      }
      default:
        return send(404, "text/plain", "nicht gefunden");
    }
  }
}

// A launch token that names a scenario: its name, then filler up to the 43 characters.
export function scenarioToken(name) {
  return (name + "_").padEnd(43, "x").slice(0, 43);
}
