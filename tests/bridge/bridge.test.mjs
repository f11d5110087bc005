// The page bridge script in a real browser engine: headless Chromium driven by playwright-core,
// against pages of two local http servers (two ports, so two origins). The script under test is the
// embedded template filled by the viewer's own code (print_bridge_script), served as the first script
// of each page, the way the viewer injects it at document start.
//
// Environment: PRINT_BRIDGE_SCRIPT (required) is the print tool, CHROMIUM the browser (else found on
// PATH), BRIDGE_VERSION the version the viewer was built with (default 1.0.36).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

const WAIT_MS = 5000;
const TEST_MS = 60000;
const VERSION = process.env.BRIDGE_VERSION || "1.0.36";
const REPLY_PREFIX = "window.__tarvelindeNativeReply && window.__tarvelindeNativeReply(";
// The Linux shell evaluates replies as plain calls in the bridge's world, where this script, run after
// the bridge, gives every other document a reply function that does nothing.
const PLAIN_REPLY_PREFIX = "window.__tarvelindeNativeReply(";
const REPLY_FALLBACK = fs.readFileSync(new URL("../../src/viewer/linux/reply_fallback.js", import.meta.url), "utf8");

function findChromium() {
  const fromEnv = process.env.CHROMIUM;
  if (fromEnv) {
    fs.accessSync(fromEnv, fs.constants.X_OK);
    return fromEnv;
  }
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir || ".", name);
      try {
        fs.accessSync(candidate, fs.constants.X_OK);
        return candidate;
      } catch {}
    }
  }
  throw new Error("Chromium not found: set CHROMIUM or put chromium on PATH");
}

function filledScript(origin, version) {
  const tool = process.env.PRINT_BRIDGE_SCRIPT;
  if (!tool) throw new Error("PRINT_BRIDGE_SCRIPT is not set");
  const args = version === undefined ? [origin] : [origin, version];
  return execFileSync(tool, args, { encoding: "utf8", timeout: WAIT_MS });
}

// Runs in the page after the bridge: records every message event in arrival order, so a test can tell
// what reached the page.
const PAGE_RECORDER = `
  window.__bridgeAtStart = typeof window.tarvelindeLocalViewer;
  window.__events = [];
  window.addEventListener("message", (e) => {
    window.__events.push({ data: e.data, origin: e.origin, fromSelf: e.source === window });
  });
  // Records the calls of window.postMessage. Only the reply check installs it: a wrapper of the page's
  // realm would make a same-origin frame's parent.postMessage look as if posted by the page itself.
  window.__recordPostCalls = () => {
    window.__postCalls = [];
    const originalPost = window.postMessage.bind(window);
    window.postMessage = (message, targetOrigin) => {
      window.__postCalls.push({ message, targetOrigin });
      return originalPost(message, targetOrigin);
    };
  };`;

function pageHtml(bridge, frameUrl, after = "") {
  const frame = frameUrl ? `<iframe src="${frameUrl}"></iframe>` : "";
  const extra = after ? `<script>${after}</script>` : "";
  return `<!doctype html><html><head><meta charset="utf-8"><script>${bridge}</script>${extra}` +
    `<script>${PAGE_RECORDER}</script></head><body>${frame}</body></html>`;
}

// Stands in for both native transports; what the bridge posts lands in window.__native.
function transportStubs(withWebView2) {
  return `(() => {
    window.__native = [];
    const recorder = (via) => (body) => { window.__native.push({ via, body, type: typeof body }); };
    window.webkit = { messageHandlers: { tarvelinde: { postMessage: recorder("webkit") } } };
    if (${withWebView2}) {
      window.chrome = window.chrome || {};
      window.chrome.webview = { postMessage: recorder("webview2") };
    }
    window.__lateTransport = () => {
      window.chrome = window.chrome || {};
      window.chrome.webview = { postMessage: recorder("late-webview2") };
    };
  })();`;
}

let browser;
let servers = [];
let portal; // origin whose viewer gets the bridge
let other; // same host, another port
let bridge;

function startServer() {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let body;
    if (url.pathname === "/frame") {
      // Subframes never get the bridge.
      body = "<!doctype html><html><head><meta charset=\"utf-8\"></head><body>frame</body></html>";
    } else {
      const frame = url.searchParams.get("frame");
      const frameUrl = frame === "portal" ? `${portal}/frame` : frame === "other" ? `${other}/frame` : "";
      body = pageHtml(bridge, frameUrl, url.searchParams.has("fallback") ? REPLY_FALLBACK : "");
    }
    res.writeHead(200, { "content-type": "text/html; charset=utf-8", "cache-control": "no-store" });
    res.end(body);
  });
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

before(async () => {
  const executablePath = findChromium();
  servers = [await startServer(), await startServer()];
  [portal, other] = servers.map((s) => `http://127.0.0.1:${s.address().port}`);
  bridge = filledScript(portal);
  // playwright-core starts the browser with a fresh temporary profile (--user-data-dir) and
  // --no-sandbox, and never downloads a browser. Nothing may resolve a host name: pages come from
  // 127.0.0.1 or from routes fulfilled inside the test.
  browser = await chromium.launch({
    executablePath,
    headless: true,
    timeout: 30000,
    args: [
      "--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
      "--disable-component-update", "--disable-sync", "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1",
    ],
  });
});

after(async () => {
  await browser?.close();
  for (const server of servers) {
    server.closeAllConnections();
    await new Promise((resolve) => server.close(resolve));
  }
});

async function newContext(withWebView2) {
  const context = await browser.newContext();
  context.setDefaultTimeout(WAIT_MS);
  context.setDefaultNavigationTimeout(WAIT_MS);
  await context.addInitScript({ content: transportStubs(withWebView2) });
  return context;
}

const pageErrors = new WeakMap();

async function openPage(context, url) {
  const page = await context.newPage();
  // The bridge must not throw on whatever the page posts.
  const errors = [];
  pageErrors.set(page, errors);
  page.on("pageerror", (error) => errors.push(String(error)));
  const response = await page.goto(url, { waitUntil: "load" });
  assert.equal(response.status(), 200, url);
  return page;
}

let markerCount = 0;

// Posts `data` from `sender` (the page, or a frame of it posting to its parent), then a marker from the
// same sender, and waits until the page has seen the marker. Messages of one sender arrive in order,
// and the bridge's listener runs before the page's recorder, so the bridge has handled `data` by then.
async function postAndSettle(page, sender, data) {
  const tag = ++markerCount;
  await sender.evaluate(([message, tag]) => {
    const to = window.parent;
    to.postMessage(message, "*");
    to.postMessage({ target: "test-marker", tag }, "*");
  }, [data, tag]);
  await page.waitForFunction(
    (tag) => window.__events.some((e) => e.data?.target === "test-marker" && e.data.tag === tag), tag,
    { timeout: WAIT_MS });
}

async function closePage(page) {
  assert.deepEqual(pageErrors.get(page), [], `script errors on ${page.url()}`);
  await page.close();
}

const native = (page) => page.evaluate(() => window.__native.splice(0));

const request = (message) => ({ target: "tarvelinde-extension", message });

for (const withWebView2 of [true, false]) {
  const via = withWebView2 ? "webview2" : "webkit";

  describe(`bridge with the ${via} transport`, { timeout: TEST_MS }, () => {
    let context;
    before(async () => {
      context = await newContext(withWebView2);
    });
    after(async () => {
      await context?.close();
    });

    test("only the viewer page of the configured origin gets the bridge", { timeout: TEST_MS }, async () => {
      const bridged = [`${portal}/viewer`, `${portal}/viewer?t=abc#x`];
      const unbridged = [`${portal}/viewer/`, `${portal}/viewer/local`, `${portal}/viewer/local?t=abc`,
        `${portal}/Viewer`, `${portal}/viewerx`, `${portal}/`, `${other}/viewer`];
      for (const url of [...bridged, ...unbridged]) {
        const page = await openPage(context, url);
        const expectBridge = bridged.includes(url);
        const globals = await page.evaluate(() =>
          ["tarvelindeLocalViewer" in window, "__tarvelindeNativeReply" in window]);
        assert.deepEqual(globals, [expectBridge, expectBridge], url);
        await postAndSettle(page, page, request({ rid: 1, cmd: "hello" }));
        const posted = await native(page);
        assert.equal(posted.length, expectBridge ? 1 : 0, `${url}: ${JSON.stringify(posted)}`);
        // Without a bridge the reply script of the native side is a no-op.
        await page.evaluate(`${REPLY_PREFIX}{"rid":1})`);
        await postAndSettle(page, page, { target: "test-probe" });
        const replies = await page.evaluate(() => window.__events.filter((e) => e.data?.target === "tarvelinde-viewer"));
        assert.equal(replies.length, expectBridge ? 1 : 0, url);
        await closePage(page);
      }
    });

    for (const [after, query] of [["", ""], [" with the reply fallback after the bridge", "?fallback"]]) {
    test(`the page globals are value-only, frozen and cannot be changed${after}`, { timeout: TEST_MS }, async () => {
      const page = await openPage(context, `${portal}/viewer${query}`);
      const state = await page.evaluate(() => {
        const describe = (name) => {
          const d = Object.getOwnPropertyDescriptor(window, name);
          return { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable,
            accessor: "get" in d || "set" in d, type: typeof d.value };
        };
        const viewer = window.tarvelindeLocalViewer;
        const reply = window.__tarvelindeNativeReply;
        const strictThrows = (change) => {
          try {
            change();
            return false;
          } catch (e) {
            return e instanceof TypeError;
          }
        };
        const attempts = {
          assignViewer: strictThrows(() => { "use strict"; window.tarvelindeLocalViewer = {}; }),
          assignVersion: strictThrows(() => { "use strict"; window.tarvelindeLocalViewer.version = "9"; }),
          assignClose: strictThrows(() => { "use strict"; window.tarvelindeLocalViewer.close = () => {}; }),
          addMember: strictThrows(() => { "use strict"; window.tarvelindeLocalViewer.extra = 1; }),
          assignReply: strictThrows(() => { "use strict"; window.__tarvelindeNativeReply = () => {}; }),
          redefineViewer: strictThrows(() => Object.defineProperty(window, "tarvelindeLocalViewer", { value: 1 })),
          redefineReply: strictThrows(() => Object.defineProperty(window, "__tarvelindeNativeReply", { value: 1 })),
          redefineVersion: strictThrows(() => Object.defineProperty(viewer, "version", { value: "9" })),
          deleteViewerStrict: strictThrows(() => { "use strict"; delete window.tarvelindeLocalViewer; }),
          deleteReplyStrict: strictThrows(() => { "use strict"; delete window.__tarvelindeNativeReply; }),
        };
        // Sloppy-mode assignments and deletes fail silently.
        const sloppy = new Function(`
          window.tarvelindeLocalViewer = 1;
          window.tarvelindeLocalViewer.version = "9";
          window.__tarvelindeNativeReply = 2;
          return [delete window.tarvelindeLocalViewer, delete window.__tarvelindeNativeReply,
                  delete window.tarvelindeLocalViewer.version];`)();
        return {
          atStart: window.__bridgeAtStart,
          viewer: describe("tarvelindeLocalViewer"),
          reply: describe("__tarvelindeNativeReply"),
          frozen: Object.isFrozen(viewer),
          members: Object.keys(viewer),
          version: viewer.version,
          closeArity: typeof viewer.close === "function" ? viewer.close.length : -1,
          replyArity: reply.length,
          onWindowKeys: Object.keys(window).filter((k) => k === "tarvelindeLocalViewer" || k === "__tarvelindeNativeReply"),
          attempts,
          sloppy,
          unchanged: window.tarvelindeLocalViewer === viewer && window.__tarvelindeNativeReply === reply &&
            viewer.version === window.tarvelindeLocalViewer.version && !("extra" in viewer),
          versionAfter: window.tarvelindeLocalViewer.version,
        };
      });
      const valueOnly = { writable: false, enumerable: false, configurable: false, accessor: false };
      assert.equal(state.atStart, "object", "the globals exist before the page's own scripts run");
      assert.deepEqual(state.viewer, { ...valueOnly, type: "object" });
      assert.deepEqual(state.reply, { ...valueOnly, type: "function" });
      assert.equal(state.frozen, true);
      assert.deepEqual(state.members, ["version", "close"]);
      assert.equal(state.version, VERSION);
      assert.equal(state.closeArity, 0);
      assert.equal(state.replyArity, 1);
      assert.deepEqual(state.onWindowKeys, []);
      for (const [name, threw] of Object.entries(state.attempts)) assert.equal(threw, true, name);
      assert.deepEqual(state.sloppy, [false, false, false]);
      assert.equal(state.unchanged, true);
      assert.equal(state.versionAfter, VERSION);
      // close still reaches the native side after all these attempts.
      await page.evaluate(() => window.tarvelindeLocalViewer.close());
      assert.deepEqual(await native(page), [{ via, body: '{"close":true}', type: "string" }]);
      await closePage(page);
    });
    }

    test("accepted requests reach the native side as the JSON text of {request}", { timeout: TEST_MS }, async () => {
      const page = await openPage(context, `${portal}/viewer`);
      const accepted = [
        { rid: 1, cmd: "hello" },
        { rid: 2, cmd: "chunk", id: 3, offset: 65536, data: "QUJD", extra: { nested: [1, null, "<&>\u2028"] }, "ü": "ç" },
        { cmd: "" },
        { rid: 4, cmd: "Connect" },
        { rid: 5, cmd: "disconnect " },
      ];
      for (const message of accepted) {
        // Members of the event data beside target and message are not forwarded.
        await postAndSettle(page, page, { ...request(message), sideband: "not forwarded" });
        assert.deepEqual(await native(page),
          [{ via, body: JSON.stringify({ request: message }), type: "string" }], JSON.stringify(message));
      }
      await closePage(page);
    });

    test("messages that fail the checks are dropped", { timeout: TEST_MS }, async () => {
      const page = await openPage(context, `${portal}/viewer?frame=portal`);
      const sameOriginFrame = page.frames().find((f) => f.url() === `${portal}/frame`);
      const page2 = await openPage(context, `${portal}/viewer?frame=other`);
      const otherOriginFrame = page2.frames().find((f) => f.url() === `${other}/frame`);
      assert.ok(sameOriginFrame && otherOriginFrame, "frames loaded");

      const dropped = [
        ["other target", { target: "tarvelinde-viewer", message: { rid: 1, cmd: "hello" } }],
        ["target missing", { message: { rid: 1, cmd: "hello" } }],
        ["data null", null],
        ["data text", "tarvelinde-extension"],
        ["message absent", { target: "tarvelinde-extension" }],
        ["message null", request(null)],
        ["message zero", request(0)],
        ["message empty text", request("")],
        ["message text", request("hello")],
        ["cmd connect", request({ rid: 1, cmd: "connect" })],
        ["cmd disconnect", request({ rid: 1, cmd: "disconnect" })],
        ["cmd number", request({ rid: 1, cmd: 5 })],
        ["cmd missing", request({ rid: 1 })],
        ["cmd null", request({ rid: 1, cmd: null })],
      ];
      for (const [name, data] of dropped) {
        await postAndSettle(page, page, data);
        assert.deepEqual(await native(page), [], name);
      }

      // A frame inside the page, of the same or of another origin, posts a good request to its parent.
      await postAndSettle(page, sameOriginFrame, request({ rid: 1, cmd: "hello" }));
      assert.deepEqual(await native(page), [], "same-origin frame");
      await postAndSettle(page2, otherOriginFrame, request({ rid: 1, cmd: "hello" }));
      assert.deepEqual(await native(page2), [], "other-origin frame");
      const frameEvents = await page2.evaluate(() =>
        window.__events.filter((e) => e.data?.target === "tarvelinde-extension").map((e) => [e.origin, e.fromSelf]));
      assert.deepEqual(frameEvents, [[other, false]], "the page did receive the frame's request");

      // Source and origin each on their own, with events made by the page itself.
      const synthetic = await page.evaluate((data) => {
        const results = {};
        const dispatch = (name, init) => {
          window.__native.length = 0;
          window.dispatchEvent(new MessageEvent("message", { data, ...init }));
          results[name] = window.__native.length;
        };
        dispatch("other origin", { source: window, origin: "http://127.0.0.1:1" });
        dispatch("no source", { source: null, origin: location.origin });
        dispatch("frame source", { source: window.frames[0], origin: location.origin });
        dispatch("own window and origin", { source: window, origin: location.origin });
        window.__native.length = 0;
        return results;
      }, request({ rid: 9, cmd: "hello" }));
      assert.deepEqual(synthetic, { "other origin": 0, "no source": 0, "frame source": 0, "own window and origin": 1 });

      // The bridge still works after all of this.
      await postAndSettle(page, page, request({ rid: 2, cmd: "hello" }));
      assert.equal((await native(page)).length, 1);
      await closePage(page);
      await closePage(page2);
    });

    test("replies are posted to the page's own origin with target tarvelinde-viewer", { timeout: TEST_MS }, async () => {
      const page = await openPage(context, `${portal}/viewer`);
      const response = { rid: 5, error: "Datei fehlt", files: [{ id: 1, name: "a<b>.txt", size: 3, remoteId: 2 }],
        data: "QUJD", text: "Grüße\u2028", remote: true };
      await page.evaluate(() => window.__recordPostCalls());
      await page.evaluate(`${REPLY_PREFIX}${JSON.stringify(response)})`);
      await page.waitForFunction(() => window.__events.some((e) => e.data?.target === "tarvelinde-viewer"),
        null, { timeout: WAIT_MS });
      await postAndSettle(page, page, { target: "test-probe" });
      const seen = await page.evaluate(() => ({
        replies: window.__events.filter((e) => e.data?.target === "tarvelinde-viewer"),
        calls: window.__postCalls.filter((c) => c.message?.target === "tarvelinde-viewer"),
        origin: location.origin,
      }));
      assert.equal(seen.replies.length, 1);
      const [reply] = seen.replies;
      assert.deepEqual(reply.data, { target: "tarvelinde-viewer", ...response });
      assert.equal(Object.keys(reply.data)[0], "target");
      assert.equal(reply.origin, seen.origin);
      assert.equal(reply.fromSelf, true);
      assert.deepEqual(seen.calls.map((c) => c.targetOrigin), [seen.origin]);
      // The bridge ignores its own reply: nothing went to the native side.
      assert.deepEqual(await native(page), []);

      // A minimal response spreads only what it has.
      await page.evaluate(`${REPLY_PREFIX}{"rid":6})`);
      await page.waitForFunction(() => window.__events.some((e) => e.data?.rid === 6), null, { timeout: WAIT_MS });
      const minimal = await page.evaluate(() => window.__events.find((e) => e.data?.rid === 6).data);
      assert.deepEqual(minimal, { target: "tarvelinde-viewer", rid: 6 });
      await closePage(page);
    });

    if (!withWebView2) {
      test("the transport is chosen once, when the document starts", { timeout: TEST_MS }, async () => {
        const page = await openPage(context, `${portal}/viewer`);
        await page.evaluate(() => window.__lateTransport());
        await postAndSettle(page, page, request({ rid: 3, cmd: "hello" }));
        assert.deepEqual(await native(page),
          [{ via: "webkit", body: '{"request":{"rid":3,"cmd":"hello"}}', type: "string" }]);
        await closePage(page);
      });
    }
  });
}

test("with the reply fallback a plain reply call is delivered by the bridge and does nothing elsewhere", { timeout: TEST_MS },
  async () => {
    const context = await newContext(false);
    try {
      const bridged = [`${portal}/viewer?fallback`, `${portal}/viewer?t=abc&fallback#x`];
      const unbridged = [`${portal}/viewer/?fallback`, `${portal}/viewer/local?t=abc&fallback`, `${portal}/?fallback`,
        `${other}/viewer?fallback`];
      for (const url of [...bridged, ...unbridged]) {
        const expectBridge = bridged.includes(url);
        const page = await openPage(context, url);
        // A reply that throws would reject here, and show as a page error.
        await page.evaluate(`${PLAIN_REPLY_PREFIX}{"rid":1,"data":"QUJD"})`);
        await postAndSettle(page, page, { target: "test-probe" });
        const state = await page.evaluate(() => {
          const d = Object.getOwnPropertyDescriptor(window, "__tarvelindeNativeReply");
          return {
            replies: window.__events.filter((e) => e.data?.target === "tarvelinde-viewer").map((e) => e.data),
            descriptor: { writable: d.writable, enumerable: d.enumerable, configurable: d.configurable, type: typeof d.value },
            viewer: typeof window.tarvelindeLocalViewer,
          };
        });
        assert.deepEqual(state.replies, expectBridge ? [{ target: "tarvelinde-viewer", rid: 1, data: "QUJD" }] : [], url);
        assert.deepEqual(state.descriptor, { writable: false, enumerable: false, configurable: false, type: "function" }, url);
        assert.equal(state.viewer, expectBridge ? "object" : "undefined", url);
        assert.deepEqual(await native(page), [], url);
        await closePage(page);
      }
    } finally {
      await context.close();
    }
  });

test("filled literals are escaped and still compare equal in the page", { timeout: TEST_MS }, async () => {
  // Host names may hold "&"; such an origin is written as \u0026 and must still match location.origin.
  // The version carries a closing script tag, which must not end the inline script.
  const origin = "http://a&b.test";
  const version = "1.0.36</script><script>window.__escaped = true</script>";
  const script = filledScript(origin, version);
  assert.ok(script.includes('"http://a\\u0026b.test"'), "origin literal");
  assert.ok(script.includes('"1.0.36\\u003c/script\\u003e\\u003cscript\\u003ewindow.__escaped = true\\u003c/script\\u003e"'),
    "version literal");
  assert.ok(!script.includes("__SERVER__") && !script.includes("__VERSION__"));

  const context = await newContext(false);
  try {
    await context.route("http://a&b.test/**", (route) =>
      route.fulfill({ status: 200, contentType: "text/html; charset=utf-8", body: pageHtml(script, "") }));
    const page = await openPage(context, `${origin}/viewer`);
    const state = await page.evaluate(() => ({
      origin: location.origin, version: window.tarvelindeLocalViewer?.version, escaped: window.__escaped,
    }));
    assert.deepEqual(state, { origin, version, escaped: undefined });
    await postAndSettle(page, page, request({ rid: 1, cmd: "hello" }));
    assert.equal((await native(page)).length, 1);
  } finally {
    await context.close();
  }
});
