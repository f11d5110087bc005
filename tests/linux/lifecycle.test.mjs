// The viewer's lifecycle in the real engine: documents that follow one another, a web content
// process that dies, a session that ends by signal, and a window that closes with replies still
// on their way.
import assert from "node:assert/strict";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import {
  descendants, exitWithin, holdClipboard, makeHome, newestWindowOnceShown, pressKeys, screenshotUntil, showsPage,
  sleep, startViewer, waitForWindow, waitUntil, webProcessesOf, windowsOf,
} from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { portal, certificate, report, open } = useStandIn();
const shots = process.env.TV_SHOTS ?? "/tmp";
const crashLine = /^Anzeige unerwartet beendet: abgestürzt$/gm;

// A file on the clipboard whose reads are all answered, for scenarios that read many blocks.
async function offeredFile(home, { answered } = {}) {
  const file = join(home.root, "Angebot.bin");
  writeFileSync(file, Buffer.alloc(1024 * 1024).map((_, i) => i % 251));
  const holder = await holdClipboard(file, { answered });
  if (answered === undefined) holder.release();
  return holder;
}

// Kills the viewer's web content process as the kernel's OOM killer would, and returns its pid.
function killWebProcess(viewer) {
  const web = webProcessesOf(viewer.child.pid);
  assert.equal(web.length, 1, `one web content process under the viewer: ${JSON.stringify(descendants(viewer.child.pid))}`);
  process.kill(web[0], "SIGKILL");
  return web[0];
}

describe("documents", () => {
  test("after a reload with 200 reads on their way, the new document gets exactly its own replies", async () => {
    const home = makeHome();
    // The viewer's look at start and the page's first clipboard read are answered; the page's
    // second one holds the worker, with the reads queued behind it, until the new document runs.
    const holder = await offeredFile(home, { answered: 2 });
    const { viewer, since } = await open("lifereload", { home });
    try {
      const queued = await report("lifereload-queued", since);
      assert.equal(queued.error, undefined);
      await report("lifereload-second", since);
      holder.release();
      const second = await report("lifereload", since, 30000);
      assert.deepEqual(second.own, { target: "tarvelinde-viewer", rid: 1 }, "its rid 1 got its own hello answer");
      assert.deepEqual(second.replies, [{ rid: 1, cmd: ["target", "rid"] }], "no reply of the earlier document");
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });
});

describe("web content process", () => {
  test("killed during a transfer: the page comes back, the session and its files stay, Ctrl+Q cleans up", async () => {
    const { home, viewer, since } = await open("lifecrash");
    try {
      const held = await report("lifecrash-held", since);
      assert.deepEqual(held.errors, []);
      await report("lifecrash-sending", since);
      const [session] = home.sessions();
      const kept = join(home.cacheRoot, session, String(held.id), "vorher.txt");
      assert.equal(readFileSync(kept, "utf8"), "vorher\n");
      const killedAt = portal.reports.length;
      killWebProcess(viewer);
      const again = await report("lifecrash-held", killedAt, 30000);
      assert.deepEqual(again.hello, { target: "tarvelinde-viewer", rid: 100 }, "hello is answered in the new page");
      assert.equal(viewer.stderr.match(crashLine)?.length, 1, viewer.stderr);
      assert.doesNotMatch(viewer.stderr, /Viewer-Seite konnte nicht geladen werden/);
      const shot = await screenshotUntil(join(shots, "web-process-reloaded.png"), showsPage);
      assert.ok(shot.marker > 0.02, `the viewer page is shown again (${shot.marker})`);
      assert.deepEqual(home.sessions(), [session], "the same session");
      assert.equal(readFileSync(kept, "utf8"), "vorher\n", "the file received before is still there");
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "ctrl+q");
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null });
      assert.deepEqual(home.sessions(), [], "nothing was on the clipboard, so the session folder went");
    } finally {
      await viewer.stop();
    }
  });

  test("killed twice within a minute: the panel explains it, and its retry loads the page again", async (t) => {
    const { viewer, since } = await open("hello");
    try {
      await report("hello", since);
      let killedAt = portal.reports.length;
      killWebProcess(viewer);
      await report("hello", killedAt, 30000);
      killedAt = portal.reports.length;
      killWebProcess(viewer);
      await waitUntil("two lines on standard error", () => viewer.stderr.match(crashLine)?.length === 2);
      const shot = await screenshotUntil(join(shots, "web-process-panel.png"),
        (seen) => seen.colours > 16 && seen.marker < 0.001);
      // No reload is to come by itself: watched for a while.
      await sleep(1500);
      t.diagnostic("watched 1500 ms for a reload after the second crash");
      assert.equal(portal.reports.slice(killedAt).filter((r) => r.kind === "viewer").length, 0, "no reload by itself");
      assert.ok(shot.colours > 16, `the window shows the panel (${shot.colours} colours)`);
      assert.ok(shot.marker < 0.001, `the old page is not shown (${shot.marker})`);
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "Return");
      await report("hello", killedAt, 30000);
      const back = await screenshotUntil(join(shots, "web-process-retried.png"), showsPage);
      assert.ok(back.marker > 0.02, `the viewer page is back (${back.marker})`);
      assert.equal(viewer.child.exitCode, null);
    } finally {
      await viewer.stop();
    }
  });
});

// Whether the process has a handler for the signal (its bit in SigCgt of /proc/PID/status).
function catches(pid, signal) {
  const numbers = { SIGHUP: 1, SIGINT: 2, SIGTERM: 15 };
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  const mask = BigInt(`0x${status.match(/^SigCgt:\s*([0-9a-f]+)$/m)[1]}`);
  return ((mask >> BigInt(numbers[signal] - 1)) & 1n) === 1n;
}

describe("signals", () => {
  // How each case is brought to the moment the signal comes; each returns the viewer and its home.
  const states = {
    "the viewer is open with a received file": async () => {
      const { home, viewer, since } = await open("lifesignal");
      assert.deepEqual((await report("lifesignal-ready", since)).errors, []);
      assert.equal(home.sessions().length, 1);
      return { home, viewer };
    },
    "the no-link notice is up": async () => {
      const home = makeHome();
      const viewer = startViewer({ home, args: [], certificate: certificate.cert });
      await waitForWindow("^Tarvelinde Viewer$");
      return { home, viewer };
    },
    "the stop dialog is up": async () => {
      const home = makeHome();
      writeFileSync(join(home.root, "datei"), "");
      const viewer = startViewer({ home, args: [link("hello")], env: { XDG_STATE_HOME: join(home.root, "datei") },
        certificate: certificate.cert });
      // The viewer window first, then the dialog over it.
      await newestWindowOnceShown(viewer, 2);
      return { home, viewer };
    },
    "no window exists yet": async () => {
      const home = makeHome();
      const viewer = startViewer({ home, args: [], certificate: certificate.cert });
      return { home, viewer };
    },
  };
  for (const [signal, state] of [
    ["SIGTERM", "the viewer is open with a received file"],
    ["SIGHUP", "the viewer is open with a received file"],
    ["SIGINT", "the viewer is open with a received file"],
    ["SIGHUP", "the no-link notice is up"],
    ["SIGTERM", "the stop dialog is up"],
    ["SIGINT", "no window exists yet"],
  ]) {
    test(`${signal} while ${state}: the viewer quits with status 0 and its session folder goes`, async () => {
      const { home, viewer } = await states[state]();
      try {
        await waitUntil(`a handler for ${signal}`, () => catches(viewer.child.pid, signal));
        viewer.child.kill(signal);
        assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null }, viewer.stderr);
        assert.deepEqual(home.sessions(), []);
      } finally {
        await viewer.stop();
      }
    });
  }
});

describe("closing", () => {
  test("close() with hundreds of replies on their way: nothing is evaluated on the view that is gone", async () => {
    const home = makeHome();
    const holder = await offeredFile(home);
    // A GLib critical (a call on a view that is gone) ends the process instead of a line, and
    // objects are freed to the sanitizer's allocator at once, so that a use after the view's end
    // is reported rather than landing in a slab that GLib keeps.
    const { viewer, since } = await open("lifeclose",
      { home, env: { G_DEBUG: "fatal-criticals", G_SLICE: "always-malloc" } });
    try {
      assert.equal((await report("lifeclose-ready", since)).error, undefined);
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null }, viewer.stderr);
      assert.doesNotMatch(viewer.stderr, /CRITICAL|WARNING|AddressSanitizer|runtime error/);
      assert.deepEqual(home.sessions(), []);
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });
});
