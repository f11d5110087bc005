// The real viewer as a Wayland client of weston in its desktop shell (run.sh starts it): the window,
// the bridge and the clipboard both ways, where the compositor decides who may read and set the
// selection, with other programs taking the keyboard as they do on a desktop.
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { exitWithin, makeHome, pressKeys, sleep, startViewer, webProcessesOf, windowsOf } from "../harness.mjs";
import { link, useStandIn } from "../stand_in.mjs";
import {
  clickViewer, otherWindow, screenshotOfPage, waylandEnv, westonWindow, wlCopy, wlPaste, wlPasteSettled, wlTypes,
} from "./compositor.mjs";

const { portal, certificate, report, open: openStandIn } = useStandIn();

const sha256 = (bytes) => createHash("sha256").update(bytes).digest("hex");
const fileUri = (path) => `file://${encodeURI(path)}`;
const reportOf = (kind, since, options = {}) => portal.waitFor(kind, { since, timeout: 30000, ...options });
const open = (scenario, home = makeHome()) => openStandIn(scenario, { home, env: waylandEnv, timeout: 30000 });
// The window's activation as the page sees it: the first report after `since` that it has (or
// has not) the keyboard.
// A failed row says what the viewer wrote to standard error.
const withStderr = (error, viewer) => {
  error.message += `; the viewer's standard error ends: ${viewer.stderr.slice(-4000)}`;
  return error;
};
const focus = (since, focused) => reportOf("wlfocus", since, { match: (r) => r.focused === focused });

describe("under weston's desktop shell", () => {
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
    } catch (error) {
      throw withStderr(error, viewer);
    } finally {
      await viewer.stop();
    }
  });

  // Weston has no xdg-activation: that the compositor lets the window take the focus with the token
  // only a full desktop shows. Here: what the viewer hands on, and that a second start leaves it be.
  test("the activation token reaches no program the viewer starts; a second link is ignored, the window stays",
    async () => {
      const home = makeHome();
      const { viewer, since } = await openStandIn("hello", { home, timeout: 30000,
        env: { ...waylandEnv, XDG_ACTIVATION_TOKEN: "tv-token-eins", DESKTOP_STARTUP_ID: "tv-startup-eins" } });
      try {
        await report("hello", since);
        const web = webProcessesOf(viewer.child.pid);
        assert.ok(web.length > 0, "the viewer has a web process");
        for (const pid of web) {
          const environ = readFileSync(`/proc/${pid}/environ`, "latin1").split("\0");
          assert.deepEqual(environ.filter((e) => /^(XDG_ACTIVATION_TOKEN|DESKTOP_STARTUP_ID)=/.test(e)), [],
            `the environment of web process ${pid}`);
        }
        const before = portal.reports.length;
        const second = startViewer({ home, args: [link("hello")], certificate: certificate.cert,
          env: { ...waylandEnv, XDG_ACTIVATION_TOKEN: "tv-token-zwei" } });
        assert.deepEqual(await exitWithin(second, 20000), { code: 0, signal: null });
        await sleep(1000);
        assert.deepEqual(portal.reports.slice(before).map((r) => r.kind), [], "reports within 1 s of the second start");
        assert.equal(viewer.child.exitCode, null, "the first viewer runs on");
      } catch (error) {
        throw withStderr(error, viewer);
      } finally {
        await viewer.stop();
      }
    });

  test("Ctrl+C in the page sets the compositor's selection, Ctrl+V pastes another client's", async () => {
    const { viewer, since } = await open("wltyping");
    try {
      // Keys go to whichever surface has the keyboard: only once the viewer's window has it do they
      // reach the page's field.
      await focus(since, true);
      await reportOf("typing", since, { match: (r) => r.value === "" });
      const weston = await westonWindow();
      await pressKeys(weston, "H", "a", "l", "l", "o");
      await reportOf("typing", since, { match: (r) => r.value === "Hallo" });
      await pressKeys(weston, "ctrl+a", "ctrl+c");
      assert.equal(await wlPasteSettled("Hallo"), "Hallo");
      // wl-copy takes the keyboard for a moment; the keys wait until the viewer has it again.
      const beforeCopy = portal.reports.length;
      await wlCopy("Grüße von nebenan");
      await focus(beforeCopy, true);
      await pressKeys(weston, "ctrl+a", "ctrl+v");
      await reportOf("typing", since, { match: (r) => r.value === "Grüße von nebenan" });
    } catch (error) {
      throw withStderr(error, viewer);
    } finally {
      await viewer.stop();
    }
  });

  // Reads asked with no input event, at the moment the window loses the keyboard: each waits until
  // the viewer has the keyboard again and answers what the compositor offers then, never what GDK
  // knew before.
  test("a read while another program copies (its surface has the keyboard) answers with its text", async () => {
    await wlCopy("Vorher");
    const { viewer, since } = await open("wlblur");
    try {
      assert.equal((await reportOf("wlblur-first", since)).read.text, "Vorher");
      await wlCopy("Neu aus wl-copy");
      const read = await reportOf("wlblur", since);
      assert.deepEqual([read.read.error, read.read.text, read.focusedAtAnswer], [undefined, "Neu aus wl-copy", true]);
    } catch (error) {
      throw withStderr(error, viewer);
    } finally {
      await viewer.stop();
    }
  });

  test("a read while another window has the keyboard waits for it to close, then answers what is offered then",
    async () => {
      await wlCopy("Vorher");
      const { viewer, since } = await open("wlblur");
      try {
        assert.equal((await reportOf("wlblur-first", since)).read.text, "Vorher");
        const other = await otherWindow();
        let closed = false;
        try {
          await focus(since, false);
          const blurred = Date.now();
          // Copied while the other window is on top: the viewer is told of it only when it has the
          // keyboard again.
          await wlCopy("Neu, während das andere Fenster aktiv war");
          const early = portal.reports.slice(since).find((r) => r.kind === "wlblur");
          assert.equal(early, undefined,
            `no answer while the other window had the keyboard (watched ${Date.now() - blurred} ms)`);
          await other.close();
          closed = true;
        } finally {
          if (!closed) await other.close();
        }
        const read = await reportOf("wlblur", since);
        assert.deepEqual([read.read.error, read.read.text, read.focusedAtAnswer],
          [undefined, "Neu, während das andere Fenster aktiv war", true]);
      } catch (error) {
        throw withStderr(error, viewer);
      } finally {
        await viewer.stop();
      }
    });

  // What another client offers, read on a click in the page.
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
        await reportOf("wlread-ready", since);
        await clickViewer();
        check(await reportOf("wlread", since));
      } catch (error) {
        throw withStderr(error, viewer);
      } finally {
        await viewer.stop();
      }
    });
  }

  test("clipboard-write with no input event in the viewer fails and leaves the selection alone, for the viewer too",
    async () => {
    await wlCopy("Fremd");
    const { viewer, since } = await open("wlbare");
    try {
      const bare = await reportOf("wlbare", since);
      assert.deepEqual(bare.errors, []);
      assert.deepEqual(bare.written, { target: "tarvelinde-viewer", rid: 41,
        error: "Dateien konnten nicht in die Zwischenablage gelegt werden" });
      assert.equal(await wlPaste(), "Fremd");
      // Nor does the viewer take its refused files for the clipboard's content.
      await clickViewer();
      const read = await reportOf("wlbare-read", since);
      assert.deepEqual([read.read.error, read.read.text, read.read.files], [undefined, "Fremd", undefined]);
    } catch (error) {
      throw withStderr(error, viewer);
    } finally {
      await viewer.stop();
    }
  });

  // The click brings the viewer the keyboard and, with it, the selection another program set just
  // before: between the click's motion and its press, often within the same millisecond.
  test("clipboard-write right after the click that activates the window puts the received file on the clipboard",
    async () => {
      await wlCopy("Fremd");
      const { home, viewer, since } = await open("wlclick");
      try {
        const ready = await reportOf("wlclick-ready", since);
        assert.deepEqual(ready.errors, []);
        await focus(since, true);
        const other = await otherWindow();
        try {
          await focus(since, false);
          await wlCopy("Fremd, während das andere Fenster aktiv war");
          await clickViewer();
          const clicked = await reportOf("wlclick", since);
          assert.deepEqual(clicked.written, { target: "tarvelinde-viewer", rid: 42 });
        } finally {
          await other.close();
        }
        const [session] = home.sessions();
        const path = join(home.cacheRoot, session, "1", "Gegenseite.txt");
        assert.equal(sha256(readFileSync(path)), ready.sha256);
        const types = await wlTypes();
        assert.ok(types.includes("text/uri-list") && types.includes("x-special/gnome-copied-files"), `types: ${types}`);
        assert.equal((await wlPaste("--type", "text/uri-list")).trim(), fileUri(path));
        assert.equal(await wlPaste("--type", "x-special/gnome-copied-files"), `copy\n${fileUri(path)}`);
      } catch (error) {
        throw withStderr(error, viewer);
      } finally {
        await viewer.stop();
      }
    });
});

// Images both ways under weston: another client's image/png reaches the page as one PNG file, and
// a received picture put on the clipboard pastes as the same picture beside its file list.
import { pixelsOf, run } from "../harness.mjs";

describe("clipboard images under weston", () => {
  const pasteBytes = async (type) =>
    (await run("wl-paste", ["--no-newline", "--type", type], { encoding: "buffer", maxBuffer: 1 << 26, timeout: 10000 }))
      .stdout;

  test("an image set with wl-copy -t image/png is read by the page as one PNG file of the same pixels", async () => {
    const home = makeHome();
    const drawn = join(home.root, "gezeichnet.png");
    await run("convert", ["-size", "83x47", "gradient:#d03020-#2050d0", "-fill", "#30b070", "-draw",
      "rectangle 10,8 40,30", "-depth", "8", "-alpha", "off", drawn]);
    await wlCopy(readFileSync(drawn), "image/png");
    // The read waits for the keyboard, which the shell gives the new window.
    const { viewer, since } = await open("imageread", home);
    try {
      const got = await reportOf("imageread", since);
      assert.equal(got.read.error, undefined);
      assert.deepEqual(got.read.files?.map((f) => f.name), ["Bild aus der Zwischenablage.png"]);
      const offered = join(home.root, "angeboten.png");
      writeFileSync(offered, Buffer.from(got.png, "base64"));
      assert.deepEqual(await pixelsOf(offered), await pixelsOf(drawn));
    } finally {
      await viewer.stop();
    }
  });

  test("a received PNG put on the clipboard after a key press pastes as the same picture beside its file", async () => {
    const { home, viewer, since } = await open("wlpicturewrite");
    try {
      const ready = await reportOf("wlpicturewrite-ready", since);
      assert.deepEqual(ready.errors, []);
      await pressKeys(await westonWindow(), "shift");
      const clicked = await reportOf("wlpicturewrite", since);
      assert.equal(clicked.written.error, undefined);
      const types = await wlTypes();
      assert.ok(types.includes("image/png") && types.includes("text/uri-list"), `types: ${types}`);
      const sent = join(home.root, "gesendet.png");
      writeFileSync(sent, Buffer.from(ready.png, "base64"));
      const pasted = join(home.root, "eingefügt.png");
      writeFileSync(pasted, await pasteBytes("image/png"));
      assert.deepEqual(await pixelsOf(pasted), await pixelsOf(sent));
      const [session] = home.sessions();
      const path = join(home.cacheRoot, session, "1", "Bildschirmfoto.png");
      assert.equal((await wlPaste("--type", "text/uri-list")).trim(), fileUri(path));
    } finally {
      await viewer.stop();
    }
  });
});
