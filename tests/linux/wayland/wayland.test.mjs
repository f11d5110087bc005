// The real viewer as a Wayland client of weston (run.sh starts it): the window, the bridge and the
// clipboard both ways, where the compositor decides who may read and set the selection.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { makeHome, pressKeys, startViewer, windowsOf } from "../harness.mjs";
import { link, useStandIn } from "../stand_in.mjs";
import {
  clickViewer, screenshotOfPage, waylandEnv, westonWindow, wlCopy, wlPaste, wlPasteSettled, wlTypes,
} from "./compositor.mjs";

const { portal, certificate } = useStandIn();

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const fileUri = (path) => `file://${encodeURI(path)}`;
const report = (kind, since, options = {}) => portal.waitFor(kind, { since, ...options });

async function open(scenario, home = makeHome()) {
  const since = portal.reports.length;
  const viewer = startViewer({ home, args: [link(scenario)], env: waylandEnv,
    certificate: certificate.cert });
  try {
    assert.equal((await report("viewer", since)).scenario, scenario);
  } catch (error) {
    await viewer.stop();
    throw new Error(`${error.message}; viewer's stderr: ${viewer.stderr}`);
  }
  return { home, viewer, since };
}

describe("under weston", () => {
  test("the viewer opens as a Wayland client, shows the page and answers hello", async () => {
    const { viewer, since } = await open("hello");
    try {
      const hello = await report("hello", since);
      assert.deepEqual(hello.reply, { target: "tarvelinde-viewer", rid: 5 });
      assert.equal(hello.version, "1.0.36");
      assert.deepEqual(await windowsOf(viewer.child.pid), [], "no window of the viewer's own on the X server");
      const shot = await screenshotOfPage(join(process.env.TV_SHOTS ?? "/tmp", "wayland-viewer.png"));
      assert.ok(shot.colours > 16, `weston's output is not blank (${shot.colours} colours)`);
      assert.ok(shot.marker > 0.02, `the page's marker is on weston's output (${shot.marker})`);
    } finally {
      await viewer.stop();
    }
  });

  test("Ctrl+C in the page sets the compositor's selection, Ctrl+V pastes another client's", async () => {
    const { viewer, since } = await open("typing");
    try {
      await portal.waitFor("typing", { since, match: (r) => r.value === "" });
      const weston = await westonWindow();
      await pressKeys(weston, "H", "a", "l", "l", "o");
      await portal.waitFor("typing", { since, match: (r) => r.value === "Hallo", timeout: 10000 });
      await pressKeys(weston, "ctrl+a", "ctrl+c");
      assert.equal(await wlPasteSettled("Hallo"), "Hallo");
      await wlCopy("Grüße von nebenan");
      await pressKeys(weston, "ctrl+a", "ctrl+v");
      await portal.waitFor("typing", { since, match: (r) => r.value === "Grüße von nebenan", timeout: 10000 });
    } finally {
      await viewer.stop();
    }
  });

  // What another client offers; a click gives the viewer the focus, and with it the selection.
  for (const [name, put, check] of [
    ["text set with wl-copy is the text of clipboard-read", async () => {
      const text = "Grüße aus Wayland – 1 2 3";
      await wlCopy(text);
      return (read) => {
        assert.equal(read.read.error, undefined);
        assert.deepEqual([read.read.text, read.read.files], [text, undefined]);
      };
    }],
    ...[
      ["text/uri-list", (uri) => `${uri}\r\n`],
      ["x-special/gnome-copied-files", (uri) => `copy\n${uri}`],
    ].map(([type, content]) => [`a file offered as ${type} is offered to the page with its bytes`, async (home) => {
      const file = join(home.root, "Angebot für Kunden.bin");
      const bytes = Buffer.alloc(150_000 + 3).map((_, i) => (i * 7919) % 251);
      writeFileSync(file, bytes);
      await wlCopy(content(fileUri(file)), type);
      return (read) => {
        assert.equal(read.read.error, undefined);
        assert.deepEqual(read.results.map((r) => [r.name, r.size, r.error, r.sha256]),
          [["Angebot für Kunden.bin", bytes.length, undefined, sha256(bytes)]]);
      };
    }]),
  ]) {
    test(name, async () => {
      const home = makeHome();
      const check = await put(home);
      const { viewer, since } = await open("wlread", home);
      try {
        await report("wlread-ready", since);
        await clickViewer();
        check(await report("wlread", since, { timeout: 30000 }));
      } finally {
        await viewer.stop();
      }
    });
  }

  test("clipboard-write with no input event in the viewer fails and leaves the selection alone", async () => {
    await wlCopy("Fremd");
    const { viewer, since } = await open("wlbare");
    try {
      const bare = await report("wlbare", since, { timeout: 30000 });
      assert.deepEqual(bare.errors, []);
      assert.match(bare.written.error ?? "(no error)", /^Dateien konnten nicht in die Zwischenablage gelegt werden/);
      assert.equal(await wlPaste(), "Fremd");
    } finally {
      await viewer.stop();
    }
  });

  test("clipboard-write right after a click puts the received file on the clipboard", async () => {
    await wlCopy("Fremd");
    const { home, viewer, since } = await open("wlclick");
    try {
      const ready = await report("wlclick-ready", since, { timeout: 30000 });
      assert.deepEqual(ready.errors, []);
      await clickViewer();
      const clicked = await report("wlclick", since);
      assert.deepEqual(clicked.written, { target: "tarvelinde-viewer", rid: clicked.written.rid });
      const [session] = home.sessions();
      const path = join(home.cacheRoot, session, "1", "Gegenseite.txt");
      assert.equal(sha256(readFileSync(path)), ready.sha256);
      const types = await wlTypes();
      assert.ok(types.includes("text/uri-list") && types.includes("x-special/gnome-copied-files"), `types: ${types}`);
      assert.equal((await wlPaste("--type", "text/uri-list")).trim(), fileUri(path));
      assert.equal(await wlPaste("--type", "x-special/gnome-copied-files"), `copy\n${fileUri(path)}`);
    } finally {
      await viewer.stop();
    }
  });
});
