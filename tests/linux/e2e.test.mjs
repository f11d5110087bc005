// The real viewer in the real engine: every row starts the Linux viewer against the local HTTPS
// portal stand-in and checks what the page, the user, the clipboard and the disk see.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, writeFileSync, mkdirSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import {
  exitWithin, holdClipboard, lookAt, makeHome, newestWindowOnceShown, pressKeys, run, screenshot, screenshotUntil,
  showsPage, sleep, startViewer, waitForWindow, waitUntil, windowsOf,
} from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { port, portal, certificate, report, open } = useStandIn();

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");

describe("launch", () => {
  test("a link on the command line opens one window on the viewer page, which shows the page", async () => {
    const since = portal.reports.length;
    const requests = portal.requests.length;
    const { viewer } = await open("hello");
    try {
      const local = await report("local", since);
      assert.deepEqual([local.viewer, local.reply, local.webkit], ["undefined", "undefined", "undefined"],
        "the hand-off page at /viewer/local gets no globals");
      assert.equal(portal.requests[requests], `127.0.0.1:${port}/viewer/local`);
      await report("hello", since);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
      const shot = await screenshotUntil(join(process.env.TV_SHOTS ?? "/tmp", "viewer-window.png"), showsPage);
      assert.ok(shot.colours > 16, `the screen is not blank (${shot.colours} colours)`);
      assert.ok(shot.marker > 0.02, `the page's marker is on screen (${shot.marker})`);
    } finally {
      await viewer.stop();
    }
  });

  test("a link that comes while the notice is up opens the viewer, which closes the notice and runs on", async () => {
    const home = makeHome();
    const since = portal.reports.length;
    const viewer = startViewer({ home, args: [], certificate: certificate.cert });
    try {
      const [notice] = await waitForWindow("^Tarvelinde Viewer$");
      const second = startViewer({ home: makeHome(), args: [link("hello")], certificate: certificate.cert });
      assert.equal((await exitWithin(second, 10000)).code, 0, "the second start hands its link over and ends");
      await report("hello", since);
      await waitUntil("the notice closes", async () => !(await windowsOf(viewer.child.pid)).includes(notice));
      assert.equal((await windowsOf(viewer.child.pid)).length, 1, "the viewer window alone");
      // Nothing covers the page once it is drawn.
      const shot = join(process.env.TV_SHOTS ?? "/tmp", "link-during-notice.png");
      const seen = await screenshotUntil(shot, showsPage);
      assert.ok(showsPage(seen), `the page's marker is on screen (${seen.marker})`);
      assert.equal(viewer.child.exitCode, null, "the viewer runs on");
      assert.equal(home.sessions().length, 1);
    } finally {
      await viewer.stop();
    }
  });

  test("a second start with a link while the viewer is open changes nothing", async (t) => {
    const { viewer, since } = await open("hello");
    try {
      await report("hello", since);
      const requests = portal.requests.length;
      const second = startViewer({ home: makeHome(), args: [link("close")], certificate: certificate.cert });
      assert.equal((await exitWithin(second, 10000)).code, 0, "the second start hands its link over and ends");
      // Nothing is to happen: watched for a while.
      await sleep(1500);
      t.diagnostic("watched 1500 ms after the second start ended");
      assert.deepEqual(portal.requests.slice(requests), [], "no page was loaded again");
      assert.equal(viewer.child.exitCode, null, "the first viewer still runs");
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
    } finally {
      await viewer.stop();
    }
  });
});

describe("bridge", () => {
  test("hello from the portal's top document gets exactly the reply", async () => {
    const { viewer, since } = await open("hello");
    try {
      const hello = await report("hello", since);
      assert.deepEqual(hello.reply, { target: "tarvelinde-viewer", rid: 5 });
      assert.deepEqual(hello.globals, ["object", "function"]);
      assert.equal(hello.version, "1.0.36");
      assert.equal(hello.webkit, "undefined", "the page's world sees no native handler");
    } finally {
      await viewer.stop();
    }
  });

  test("frames and forged calls from the page world get nothing, and no frame gets globals", async () => {
    const { viewer, since } = await open("frames");
    try {
      const frames = await report("frames", since);
      assert.deepEqual(frames.control, { target: "tarvelinde-viewer", rid: 1 });
      assert.equal(frames.forged, "no handler");
      assert.deepEqual(frames.rids, [1], "only the top document's own request was answered");
      const seen = frames.frames.map((f) => `${f.origin}${f.path}`).sort();
      assert.deepEqual(seen, [`https://127.0.0.1:${port}/frame`, `https://127.0.0.1:${port}/viewer/`,
        `https://localhost:${port}/frame`, "null/frame"]);
      for (const frame of frames.frames) {
        const own = frame.origin === `https://127.0.0.1:${port}`;
        assert.deepEqual([frame.viewer, frame.reply, frame.webkit, frame.dispatch, frame.replyCall],
          ["undefined", "undefined", "undefined", ...(own ? ["same origin", "same origin"] : ["SecurityError", "SecurityError"])],
          `${frame.origin}${frame.path}`);
      }
      const other = await portal.waitFor("viewer", { since, match: (r) => r.href.startsWith("https://localhost") });
      assert.deepEqual(other?.globals, ["undefined", "undefined"], "/viewer on another origin gets no globals");
    } finally {
      await viewer.stop();
    }
  });

  test("texts the page hands the bridge's world itself get through only as the bridge would make them", async () => {
    const { viewer, since } = await open("road");
    try {
      const road = await report("road", since);
      assert.deepEqual(road.control, { target: "tarvelinde-viewer", rid: 70 });
      assert.deepEqual(road.rids, [69, 70]);
      assert.equal(viewer.child.exitCode, null, "no text but the bridge's own close closes the window");
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
    } finally {
      await viewer.stop();
    }
  });

  test("a burst of 300 requests while the worker is held: busy beyond 256, the rest answered in order", async () => {
    const home = makeHome();
    const file = join(home.root, "gehalten.txt");
    writeFileSync(file, "gehalten\n");
    // The viewer's own look at the clipboard when it starts is answered; the page's is held.
    const holder = await holdClipboard(file, { answered: 1 });
    const { viewer, since } = await open("burst", { home });
    try {
      await holder.held();
      portal.say("burst-worker-held");
      const held = await report("burst-held", since);
      assert.equal(held.busy, 44, `busy replies while held: ${held.rids.length} replies`);
      assert.ok(held.rids.every((rid) => rid > 256), "only the ones beyond the queue were answered so far");
      holder.release();
      const burst = await report("burst", since, 30000);
      const answered = burst.replies.filter((r) => !r.error).map((r) => r.rid);
      assert.deepEqual(answered, [1000, ...Array.from({ length: 256 }, (_, i) => i + 1)]);
      const busy = burst.replies.filter((r) => r.error);
      assert.deepEqual(busy.map((r) => r.rid), Array.from({ length: 44 }, (_, i) => i + 257));
      assert.ok(busy.every((r) => r.error === "Lokaler Viewer ist ausgelastet"));
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });
});

describe("keys", () => {
  test("typing and the editing keys reach the page: Ctrl+A, Ctrl+C, Ctrl+X, Ctrl+V, Ctrl+Z", async () => {
    const { viewer, since } = await open("typing");
    try {
      await portal.waitFor("typing", { since, match: (r) => r.value === "" });
      const [window] = await windowsOf(viewer.child.pid);
      const value = (text) => portal.waitFor("typing", { since, match: (r) => r.value === text, timeout: 10000 });
      await pressKeys(window, "H", "a", "l", "l", "o");
      await value("Hallo");
      await pressKeys(window, "ctrl+a", "ctrl+c");
      let copied;
      await waitUntil(`the clipboard holds "Hallo" (last seen: ${JSON.stringify(copied)})`, async () => {
        copied = await run("xclip", ["-o", "-selection", "clipboard"]).then((r) => r.stdout, (e) => `(xclip: ${e.message})`);
        return copied === "Hallo";
      });
      await pressKeys(window, "ctrl+x");
      await value("");
      await pressKeys(window, "ctrl+v", "ctrl+v");
      await value("HalloHallo");
      await pressKeys(window, "ctrl+z");
      await value("Hallo");
    } finally {
      await viewer.stop();
    }
  });

  test("Alt+B and Alt+T open the menus, whose items' German mnemonics act on the page and quit", async () => {
    const { viewer, since } = await open("typing");
    try {
      await portal.waitFor("typing", { since, match: (r) => r.value === "" && r.focused });
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "H", "a", "l", "l", "o");
      await portal.waitFor("typing", { since, match: (r) => r.value === "Hallo" });
      // The open menu takes the keyboard from the page; its item's letter, pressed into the menu,
      // acts, and the menu gives the keyboard back, as it does when Escape closes it.
      const throughMenu = async (menu, item, value, shot) => {
        const from = portal.reports.length;
        await pressKeys(window, menu);
        await portal.waitFor("typing", { since: from, match: (r) => !r.focused, timeout: 10000 });
        if (shot) {
          // For the eye: the menu drawn.
          await sleep(500);
          await screenshot(join(process.env.TV_SHOTS ?? "/tmp", shot));
        }
        await run("xdotool", ["key", "--clearmodifiers", item]);
        if (value !== undefined) {
          await portal.waitFor("typing", { since: from, match: (r) => r.focused && r.value === value, timeout: 10000 });
        }
      };
      await throughMenu("alt+b", "a", "Hallo", "menu-edit.png");  // Alles auswählen
      await throughMenu("alt+b", "s", "");  // Ausschneiden
      await throughMenu("alt+b", "e", "Hallo");  // Einfügen
      await throughMenu("alt+b", "e", "HalloHallo");
      await throughMenu("alt+b", "a", "HalloHallo");
      await throughMenu("alt+b", "k", "HalloHallo");  // Kopieren
      await waitUntil("the clipboard holds the text", async () =>
        (await run("xclip", ["-o", "-selection", "clipboard"]).catch(() => ({ stdout: "" }))).stdout === "HalloHallo");
      await throughMenu("alt+b", "Escape", "HalloHallo");  // closed without a command
      // The page has the keyboard again: the letter replaces the text that is still selected.
      await run("xdotool", ["key", "--clearmodifiers", "x"]);
      await portal.waitFor("typing", { since, match: (r) => r.value === "x", timeout: 10000 });
      await throughMenu("alt+t", "b", undefined, "menu-application.png");  // Tarvelinde Viewer beenden
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null }, viewer.stderr);
    } finally {
      await viewer.stop();
    }
  });
});

describe("files", () => {
  test("a transfer ends as the same file in the session folder, and clipboard-write puts its URI there", async () => {
    const { home, viewer, since } = await open("transfer");
    try {
      const transfer = await report("transfer", since, 60000);
      assert.deepEqual(transfer.errors, []);
      assert.deepEqual(transfer.clipboard, { target: "tarvelinde-viewer", rid: 9 });
      const [session] = home.sessions();
      const path = join(home.cacheRoot, session, "1", "Bericht 2026.bin");
      const bytes = readFileSync(path);
      assert.equal(bytes.length, transfer.size);
      assert.equal(sha256(bytes), transfer.sha256);
      const uri = `file://${path.replaceAll(" ", "%20")}`;
      const { stdout: list } = await run("xclip", ["-o", "-selection", "clipboard", "-t", "text/uri-list"]);
      assert.equal(list.trim(), uri);
      const { stdout: copied } = await run("xclip", ["-o", "-selection", "clipboard", "-t", "x-special/gnome-copied-files"]);
      assert.equal(copied, `copy\n${uri}`);
      // Quitting with the keyboard keeps the session folder: its file is on the clipboard.
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "ctrl+q");
      assert.equal((await exitWithin(viewer, 30000)).code, 0);
      assert.equal(sha256(readFileSync(path)), transfer.sha256);
    } finally {
      await viewer.stop();
    }
  });

  test("clipboard-read of a file on the clipboard and read in blocks hand the page the same bytes", async () => {
    const home = makeHome();
    const file = join(home.root, "Angebot für Kunden.bin");
    const bytes = Buffer.alloc(200_000 + 17).map((_, i) => (i * 7919) % 251);
    writeFileSync(file, bytes);
    const holder = await holdClipboard(file);
    holder.release();
    const { viewer, since } = await open("offer", { home });
    try {
      const offer = await report("offer", since, 30000);
      assert.equal(offer.read.error, undefined);
      assert.equal(offer.results.length, 1);
      const [result] = offer.results;
      assert.deepEqual([result.name, result.size, result.error], ["Angebot für Kunden.bin", bytes.length, undefined]);
      assert.equal(result.sha256, sha256(bytes));
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });

  test("a recording lands in the user's videos folder", async () => {
    const { home, viewer, since } = await open("record");
    try {
      const recorded = await report("record", since);
      assert.deepEqual(recorded.errors, []);
      const path = join(home.videos, "Sitzung.webm");
      assert.equal(recorded.path, path);
      assert.equal(sha256(readFileSync(path)), recorded.sha256);
    } finally {
      await viewer.stop();
    }
  });
});

describe("navigation", () => {
  test("foreign pages go to the browser, mailto opens nothing, frames load, window.open makes no view", async (t) => {
    const { home, viewer, since } = await open("navigate");
    try {
      const ready = await report("navigate-ready", since);
      assert.equal(ready.popup, "none");
      const navigated = await report("navigate", since);
      assert.match(navigated.href, new RegExp(`^https://127\\.0\\.0\\.1:${port}/viewer\\?t=navigate_`),
        "the viewer page is still the one shown");
      assert.deepEqual(navigated.frames.map((f) => f.origin), [`https://localhost:${port}`], "a cross-origin frame loads");
      const opened = await waitUntil(`the browser gets https://localhost:${port}/foreign?top`,
        () => home.browserLog().includes(`https://localhost:${port}/foreign?top`) && home.browserLog());
      // The page waited 1.5 s after its mailto link before it reported.
      t.diagnostic("mailto watched for 1500 ms");
      assert.ok(!opened.some((address) => address.startsWith("mailto:")), `browser got: ${opened}`);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1, "no second window");
    } finally {
      await viewer.stop();
    }
  });
});

describe("close and failures", () => {
  test("close() from the page closes the window and quits; the session folder goes with it", async () => {
    const { home, viewer, since } = await open("close");
    try {
      await report("close-ready", since);
      assert.equal(home.sessions().length, 1);
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null });
      assert.deepEqual(home.sessions(), []);
    } finally {
      await viewer.stop();
    }
  });

  test("quitting while a clipboard read waits for the main thread ends at once and cleans up", async () => {
    const home = makeHome();
    const file = join(home.root, "nie.txt");
    writeFileSync(file, "nie\n");
    const holder = await holdClipboard(file, { answered: 1 });
    const { viewer, since } = await open("hold", { home });
    try {
      const waiting = await report("hold-waiting", since);
      assert.deepEqual(waiting.errors, []);
      const [session] = home.sessions();
      assert.ok(readdirSync(join(home.cacheRoot, session, "2")).includes("unterwegs.txt"));
      await holder.held();
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "ctrl+q");
      // A hang check: the read never ends by itself, so without its way out the viewer never would.
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null });
      assert.deepEqual(home.sessions(), [], "the session's files were on no clipboard, so they went with it");
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });

  test("an unreachable portal is explained in the window, and its retry button loads the viewer page", async () => {
    await portal.stop();
    const home = makeHome();
    const viewer = startViewer({ home, args: [link("hello")], certificate: certificate.cert });
    try {
      const refused = /^Viewer-Seite konnte nicht geladen werden: Der Server hat die Verbindung abgelehnt\. \(.+\)$/m;
      await waitUntil(`the German reason, the engine's words beside it (${viewer.stderr})`, () => refused.test(viewer.stderr));
      const shot = await screenshotUntil(join(process.env.TV_SHOTS ?? "/tmp", "portal-unreachable.png"),
        (seen) => seen.colours > 16);
      assert.ok(shot.colours > 16, `the window shows the explanation (${shot.colours} colours)`);
      await portal.start();
      const since = portal.reports.length;
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "Return");
      await portal.waitFor("hello", { since });
    } finally {
      if (!portal.server.listening) await portal.start();
      await viewer.stop();
    }
  });

  // Whether the panel's text is drawn in the middle of the window (the window's top left corner is
  // the screen's), looked at until it is or a bound has passed; the last look stays in file.
  async function panelDrawn(file) {
    const middle = async () => {
      const { stdout } = await lookAt(file, "root", (taken) =>
        run("convert", [taken, "-crop", "800x240+240+280", "-format", "%k", "info:"]));
      return Number(stdout);
    };
    for (const end = Date.now() + 15000; Date.now() < end; await sleep(250)) if ((await middle()) > 8) return true;
    return false;
  }

  test("a portal certificate the viewer does not trust is explained in German in the window", async () => {
    const home = makeHome();
    const since = portal.reports.length;
    const viewer = startViewer({ home, args: [link("hello")], certificate: undefined });
    try {
      const line = "Viewer-Seite konnte nicht geladen werden: Dem Zertifikat des Servers wird nicht vertraut.";
      for (let i = 0; i < 200 && !viewer.stderr.includes(line); i++) await sleep(100);
      assert.ok(viewer.stderr.split("\n").includes(line), viewer.stderr);
      assert.ok(await panelDrawn(join(process.env.TV_SHOTS ?? "/tmp", "portal-untrusted.png")), "the window shows the explanation");
      assert.equal(portal.reports.slice(since).filter((r) => r.kind === "viewer").length, 0);
    } finally {
      await viewer.stop();
    }
  });

  test("a portal name that does not resolve is explained in German in the window", async () => {
    const home = makeHome();
    const viewer = startViewer({ home, args: [link("hello")], program: process.env.TV_UNRESOLVABLE_VIEWER });
    try {
      const reason = "Die Adresse des Servers konnte nicht aufgel\u00f6st werden (Namensaufl\u00f6sung fehlgeschlagen).";
      const line = `Viewer-Seite konnte nicht geladen werden: ${reason} (`;
      for (let i = 0; i < 300 && !viewer.stderr.includes(line); i++) await sleep(100);
      assert.ok(viewer.stderr.includes(line), viewer.stderr);
      assert.ok(await panelDrawn(join(process.env.TV_SHOTS ?? "/tmp", "portal-unresolvable.png")), "the window shows the explanation");
    } finally {
      await viewer.stop();
    }
  });
});

// What a sanitizer or GTK writes when something is wrong; none of it may appear.
const complaints = /runtime error|AddressSanitizer|UndefinedBehaviorSanitizer|Gtk-WARNING|Gtk-CRITICAL|GLib-CRITICAL|transient parent/;

describe("messages in a window of their own", () => {
  // Each is a window of its own that Return closes (above the viewer window, where there is one:
  // windows counts them); then the application quits with status 0, and standard error has the
  // message's line and no complaint (and nothing else, where nothing else is to be said).
  for (const [name, args, env, text, shot, alone = true, windows = 1] of [
    ["without a link, the notice comes after about 2 s", ["--nichts", "tarvelinde-viewer:kurz"], () => ({}),
      /^Tarvelinde Viewer: Bitte im Tarvelinde-Portal bei „Verbinden“ den lokalen Viewer wählen\. Der Viewer öffnet sich dann automatisch\.$/m, "no-link-notice.png"],
    ["an unset HOME ends in the stop dialog", [link("hello")], () => ({ HOME: undefined }),
      /^Tarvelinde Viewer: \$HOME is not defined$/m, "stop-no-home.png"],
    ["a cache root that cannot be made ends in the stop dialog", [link("hello")], (home) => {
      writeFileSync(join(home.root, "datei"), "");
      return { XDG_STATE_HOME: join(home.root, "datei") };
    }, /^Tarvelinde Viewer: Lokale Zwischenablage: mkdir \S*datei: Not a directory$/m, "stop-cache-root.png", false, 2],
  ]) {
    test(`${name}; Return closes it and the application quits`, async (t) => {
      const home = makeHome();
      const started = Date.now();
      const viewer = startViewer({ home, args, env: env(home), certificate: certificate.cert });
      try {
        // The message is written before its window is shown; that window is the process's newest.
        await waitForWindow("^Tarvelinde Viewer$");
        const waited = Date.now() - started;
        t.diagnostic(`window after ${waited} ms`);
        if (args[0] === "--nichts") assert.ok(waited >= 2000, `the notice waits for a link first (${waited} ms)`);
        await waitUntil(`the message on standard error (${viewer.stderr})`, () => text.test(viewer.stderr));
        const message = await newestWindowOnceShown(viewer, windows);
        const seen = await screenshotUntil(join(process.env.TV_SHOTS ?? "/tmp", shot), (s) => s.colours > 2);
        assert.ok(seen.colours > 2, `the message is drawn (${seen.colours} colours)`);
        await pressKeys(message, "Return");
        assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null });
        assert.doesNotMatch(viewer.stderr, complaints);
        if (alone) assert.equal(viewer.stderr.trim().split("\n").length, 1, `one line: ${viewer.stderr}`);
        assert.equal(viewer.stderr.split("\n").filter((line) => line.startsWith("Tarvelinde Viewer: ")).length, 1,
          viewer.stderr);
        assert.deepEqual(home.sessions(), [], "no viewer, no session folder");
      } finally {
        await viewer.stop();
      }
    });
  }
});
