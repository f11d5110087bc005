// What a session leaves and how it starts and ends: nothing of one start's page meets the next,
// the received files stay out of the web process's reach, reloads never spend the hand-off token
// again, the window comes before a clipboard owner answers, and the web process ends with the viewer.
import assert from "node:assert/strict";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import {
  exitWithin, holdClipboard, makeHome, pressKeys, screenshot, sleep, startViewer, webProcessesOf, windowsOf,
} from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { portal, certificate, report, open } = useStandIn();
const shots = process.env.TV_SHOTS ?? "/tmp";

async function waitUntil(what, check, timeoutMs = 10000, everyMs = 100) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(everyMs)) if (await check()) return;
  assert.fail(`${what} within ${timeoutMs} ms`);
}

function onlyWebProcess(viewer) {
  const web = webProcessesOf(viewer.child.pid);
  assert.equal(web.length, 1, "one web content process under the viewer");
  return web[0];
}

// A process is gone once it has no /proc entry or is only a zombie waiting for its parent.
function gone(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
    return stat.slice(stat.lastIndexOf(")") + 2).startsWith("Z");
  } catch {
    return true;
  }
}

// The stand-in's requests for a path since the request numbered since.
const requestsFor = (path, since) => portal.requests.slice(since).filter((r) => r.endsWith(path));

describe("nothing of a session outlives it", () => {
  test("a service worker, local storage and cache storage of one start are not there at the next", async () => {
    const home = makeHome();
    const first = await open("traceLeave", { home });
    try {
      const left = await report("trace-left", first.since);
      assert.equal(left.stored, "gespeichert");
      assert.deepEqual(left.caches, ["traceLeave"]);
      // Ended as a desktop session's end would end it.
      first.viewer.child.kill("SIGTERM");
      assert.deepEqual(await exitWithin(first.viewer, 10000), { code: 0, signal: null });
    } finally {
      await first.viewer.stop();
    }
    const requested = portal.requests.length;
    const second = await open("traceFind", { home });
    try {
      const found = await report("trace-found", second.since);
      assert.deepEqual(found, { kind: "trace-found", controlled: false, registrations: 0, stored: null, caches: [] });
      assert.equal(requestsFor("/viewer/local", requested).length, 1, "the hand-off page came from the portal");
      // The engine's folders named after the program belonged to the session kept on disk.
      for (const base of [[".cache"], [".local", "share"]]) {
        assert.equal(existsSync(join(home.home, ...base, "tarvelinde-viewer")), false, base.join("/"));
      }
    } finally {
      await second.viewer.stop();
    }
  });

  test("the session folder with its received file is not in the web process's view of the file system", async () => {
    const { home, viewer, since } = await open("lifesignal");
    try {
      assert.deepEqual((await report("lifesignal-ready", since)).errors, []);
      const [session] = home.sessions();
      const received = join(home.cacheRoot, session, "4", "Signal.txt");
      assert.equal(readFileSync(received, "utf8"), "Signal\n");
      const root = `/proc/${onlyWebProcess(viewer)}/root`;
      // What the sandbox binds of the home can be seen from here: the engine's cache folder.
      assert.ok(existsSync(join(root, home.home, ".cache")), "the sandbox's binds are visible through its root");
      for (const hidden of [received, join(home.cacheRoot, session), home.cacheRoot]) {
        assert.equal(existsSync(join(root, hidden)), false, `${hidden} is not in the sandbox`);
      }
    } finally {
      await viewer.stop();
    }
  });
});

describe("reloads", () => {
  test("after the web process ends, and from the panel's retry, the viewer page comes back, not the hand-off", async () => {
    const opened = portal.requests.length;
    const { viewer, since } = await open("hello");
    try {
      await report("hello", since);
      assert.equal(requestsFor("/viewer/local", opened).length, 1);
      let killedAt = portal.reports.length;
      let requestedAt = portal.requests.length;
      process.kill(onlyWebProcess(viewer), "SIGKILL");
      await report("hello", killedAt, 30000);
      const reloaded = await portal.waitFor("viewer", { since: killedAt });
      assert.match(reloaded.href, /\/viewer\?t=hello_/);
      assert.deepEqual(requestsFor("/viewer/local", requestedAt), [], "no second hand-off");
      assert.equal(portal.reports.slice(killedAt).filter((r) => r.kind === "local").length, 0);

      // A second end within the minute: the panel, whose retry loads the same viewer document.
      killedAt = portal.reports.length;
      requestedAt = portal.requests.length;
      process.kill(onlyWebProcess(viewer), "SIGKILL");
      await waitUntil("the second end told", () => viewer.stderr.match(/^Anzeige unerwartet beendet/gm)?.length === 2);
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "Return");
      const retried = await portal.waitFor("viewer", { since: killedAt, timeout: 30000 });
      assert.match(retried.href, /\/viewer\?t=hello_/);
      await report("hello", killedAt, 30000);
      assert.deepEqual(requestsFor("/viewer/local", requestedAt), [], "no hand-off from the retry either");
      await waitUntil("the viewer page drawn", async () => (await screenshot(join(shots, "reload-retried.png"))).marker > 0.02,
        10000, 300);
    } finally {
      await viewer.stop();
    }
  });
});

describe("start-up", () => {
  test("with a clipboard owner that does not answer, the window comes at once and a second link meanwhile is let go", async () => {
    const home = makeHome();
    const file = join(home.root, "Angebot.txt");
    writeFileSync(file, "Angebot\n");
    const holder = await holdClipboard(file);
    holder.signal("SIGSTOP");
    const since = portal.reports.length;
    const requested = portal.requests.length;
    const started = Date.now();
    const viewer = startViewer({ home, args: [link("hello")], certificate: certificate.cert });
    let second;
    try {
      // Well before the start-up read's 5 s deadline, which the window used to wait for: it takes
      // about half a second, and twice a second's bound leaves room for a busy machine.
      await waitUntil("the viewer window", async () => (await windowsOf(viewer.child.pid)).length === 1, 2000, 20);
      const shown = Date.now() - started;
      console.log(`# window shown ${shown} ms after the start, with the clipboard owner stopped`);
      assert.deepEqual(requestsFor("/viewer/local", requested), [], "the start-up read is still waiting");
      second = startViewer({ home: makeHome(), args: [link("other")], certificate: certificate.cert });
      assert.deepEqual(await exitWithin(second, 10000), { code: 0, signal: null }, second.stderr);
      const page = await portal.waitFor("viewer", { since, timeout: 30000 });
      assert.equal(page.scenario, "hello", "the first link's session, and only that one");
      await report("hello", since);
      assert.equal(portal.reports.slice(since).filter((r) => r.kind === "viewer").length, 1);
      await waitUntil("the viewer page drawn", async () => (await screenshot(join(shots, "window-first.png"))).marker > 0.02,
        10000, 300);
    } finally {
      holder.signal("SIGCONT");
      holder.stop();
      await second?.stop();
      await viewer.stop();
    }
  });
});

describe("quitting", () => {
  const ready = { dialogLoop: "loop-ready", spin: "spin-ready" };
  for (const [scenario, quit] of [["dialogLoop", "ctrl+q"], ["dialogLoop", "SIGTERM"], ["spin", "ctrl+q"],
    ["spin", "SIGTERM"]]) {
    test(`${quit} while the page is held in ${scenario}: the web process is gone within a second of the quit`, async () => {
      const { viewer, since } = await open(scenario);
      try {
        await report(ready[scenario], since);
        const web = onlyWebProcess(viewer);
        if (scenario === "dialogLoop") {
          await sleep(300);
          await screenshot(join(shots, "quit-dialog-loop.png"));
        }
        if (quit === "SIGTERM") {
          viewer.child.kill("SIGTERM");
        } else {
          const [window] = await windowsOf(viewer.child.pid);
          await pressKeys(window, quit);
        }
        assert.deepEqual(await exitWithin(viewer, 10000), { code: 0, signal: null }, viewer.stderr);
        const exited = Date.now();
        await waitUntil(`web process ${web} gone`, () => gone(web), 1000, 20);
        console.log(`# web process gone ${Date.now() - exited} ms after the viewer's exit`);
      } finally {
        await viewer.stop();
      }
    });
  }
});
