// Images on the X clipboard both ways: a picture another program put there as image/png reaches
// the page as one PNG file of the same pixels, and a picture the page sent and put on the clipboard
// pastes as the same picture, while the file list still names its file.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { exitWithin, makeHome, pixelsOf, pressKeys, run, sleep, windowsOf } from "./harness.mjs";
import { useStandIn } from "./stand_in.mjs";

const { report, open } = useStandIn();

async function clipboardTargets() {
  const { stdout } = await run("xclip", ["-o", "-selection", "clipboard", "-t", "TARGETS"]).catch(() => ({ stdout: "" }));
  return stdout.split("\n").filter(Boolean);
}

// Puts the file on the clipboard as image/png from an xclip that stays in the foreground until
// stopped; resolves once the clipboard offers the type.
async function copyImage(file) {
  const owner = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", "image/png", "-i", file], { stdio: "ignore" });
  for (let i = 0; i < 100 && !(await clipboardTargets()).includes("image/png"); i++) await sleep(100);
  assert.ok((await clipboardTargets()).includes("image/png"), "xclip offers image/png");
  return { stop: () => owner.kill() };
}

describe("clipboard images", () => {
  test("a picture copied as image/png is read by the page as one PNG file of the same pixels", async () => {
    const home = makeHome();
    const drawn = join(home.root, "gezeichnet.png");
    await run("convert", ["-size", "97x61", "gradient:#e04010-#1040e0", "-fill", "#20c060", "-draw",
      "circle 30,30 30,12", "-depth", "8", "-alpha", "off", drawn]);
    const owner = await copyImage(drawn);
    const { viewer, since } = await open("imageread", { home });
    try {
      const got = await report("imageread", since, 30000);
      assert.equal(got.read.error, undefined);
      assert.equal(got.error, undefined);
      assert.equal(got.read.remote, undefined);
      const [offer] = got.read.files;
      assert.deepEqual([got.read.files.length, offer.name], [1, "Bild aus der Zwischenablage.png"]);
      const png = Buffer.from(got.png, "base64");
      assert.equal(png.length, offer.size);
      const offered = join(home.root, "angeboten.png");
      writeFileSync(offered, png);
      assert.deepEqual(await pixelsOf(offered), await pixelsOf(drawn));
      // The file lies in a folder of its own in the session folder, and goes with the session.
      const [session] = home.sessions();
      assert.deepEqual(readFileSync(join(home.cacheRoot, session, "clipboard-image", offer.name)), png);
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "ctrl+q");
      assert.equal((await exitWithin(viewer, 10000)).code, 0);
      assert.deepEqual(home.sessions(), []);
    } finally {
      owner.stop();
      await viewer.stop();
    }
  });

  test("a received PNG put on the clipboard pastes as the same picture, and the file list names its file", async () => {
    const { home, viewer, since } = await open("picturewrite");
    try {
      const got = await report("picturewrite", since, 30000);
      assert.deepEqual(got.errors, []);
      assert.equal(got.written.error, undefined);
      const [session] = home.sessions();
      const path = join(home.cacheRoot, session, "1", "Bildschirmfoto.png");
      const sent = join(home.root, "gesendet.png");
      writeFileSync(sent, Buffer.from(got.png, "base64"));
      assert.deepEqual(readFileSync(path), readFileSync(sent));
      const targets = await clipboardTargets();
      assert.ok(targets.includes("image/png") && targets.includes("text/uri-list"), `targets: ${targets}`);
      const { stdout: pasted } = await run("xclip", ["-o", "-selection", "clipboard", "-t", "image/png"],
        { encoding: "buffer", maxBuffer: 1 << 26 });
      const pastedFile = join(home.root, "eingefügt.png");
      writeFileSync(pastedFile, pasted);
      assert.deepEqual(await pixelsOf(pastedFile), await pixelsOf(sent));
      const { stdout: list } = await run("xclip", ["-o", "-selection", "clipboard", "-t", "text/uri-list"]);
      assert.equal(list.trim(), `file://${encodeURI(path)}`);
    } finally {
      await viewer.stop();
    }
  });
});
