// The viewer against clipboard owners and clipboard managers that never answer, and clipboard text
// that is not UTF-8: every wait ends by itself, and the page gets valid text.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import {
  exitWithin, holdClipboard, holderProgram, makeHome, pressKeys, run, screenshotUntil, showsPage, waitUntil, windowsOf,
} from "./harness.mjs";
import { useStandIn } from "./stand_in.mjs";

const { portal, report, open } = useStandIn();
const managerProgram = process.env.TV_SILENT_CLIPBOARD_MANAGER;
const noAnswer = "Die Zwischenablage antwortet nicht";

// Starts a helper program and resolves once it has said that it owns its selection.
async function startOwner(program, args) {
  const child = spawn(program, args, { stdio: ["pipe", "pipe", "inherit"] });
  let output = "";
  child.stdout.on("data", (part) => (output += part));
  await new Promise((resolve, reject) => {
    child.stdout.on("data", () => output.includes("owner\n") && resolve());
    child.on("exit", (code) => reject(new Error(`${program} ended with ${code}`)));
  });
  return { child, output: () => output, stop: () => child.kill("SIGKILL") };
}

describe("clipboard owners that never answer", () => {
  test("a stopped owner: clipboard-read fails with its German text, later requests are answered", async (t) => {
    const home = makeHome();
    const file = join(home.root, "steht.txt");
    writeFileSync(file, "steht\n");
    const holder = await holdClipboard(file);
    holder.release();
    const { viewer, since } = await open("clipstuck", { home });
    try {
      await report("clipstuck-ready", since);
      holder.signal("SIGSTOP");
      portal.say("clipstuck-owner-stopped");
      const stuck = await report("clipstuck", since, 30000);
      assert.equal(stuck.first.error, noAnswer);
      t.diagnostic(`clipboard-read answered after ${stuck.waited} ms`);
      assert.deepEqual(stuck.hello, { target: "tarvelinde-viewer", rid: 7 });
      // Once the owner runs again, its files are read as before.
      holder.signal("SIGCONT");
      const later = () => portal.reports.slice(since).filter((r) => r.kind === "clipstuck-later")
        .map((r) => `#${r.n} after ${r.waited} ms: ${JSON.stringify(r.again)}`).join("\n");
      const again = await report("clipstuck-again", since, 30000).catch(async (error) => {
        // Whether the owner itself answers another program now tells the owner's part from the viewer's.
        let state = `ended: ${JSON.stringify(holder.ended())}`;
        try {
          state = readFileSync(`/proc/${holder.pid}/stat`, "utf8").split(") ")[1]?.[0];
        } catch {}
        const other = await run("xclip", ["-o", "-selection", "clipboard", "-t", "text/uri-list"], { timeout: 3000 })
          .then((r) => JSON.stringify(r.stdout), (e) => `no answer (${e.message.split("\n")[0]})`);
        throw new Error(`${error.message}\nreads after the owner went on:\n${later()}\n` +
          `the owner's process state: ${state}; xclip's read: ${other}`);
      });
      t.diagnostic(`reads after the owner went on: ${later().replaceAll("\n", "; ")}`);
      assert.deepEqual(again.again.files.map((f) => f.name), ["steht.txt"]);
    } finally {
      holder.signal("SIGCONT");
      holder.stop();
      await viewer.stop();
    }
  });

  test("a stopped owner at start-up: the window still opens and hello is answered", async () => {
    const home = makeHome();
    const file = join(home.root, "anfang.txt");
    writeFileSync(file, "anfang\n");
    const holder = await holdClipboard(file);
    holder.release();
    holder.signal("SIGSTOP");
    const { viewer, since } = await open("hello", { home, timeout: 30000 });
    try {
      await report("hello", since);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
      const shot = await screenshotUntil(join(process.env.TV_SHOTS ?? "/tmp", "stopped-owner-start.png"), showsPage);
      assert.ok(shot.marker > 0.02, `the page's marker is on screen (${shot.marker})`);
      assert.equal(home.sessions().length, 1);
      // Said only once it is sure that no read of the session could do the stale clean-up.
      const unchecked = new RegExp(`Lokale Zwischenablage prüfen: ${noAnswer}\n`);
      assert.doesNotMatch(viewer.stderr, unchecked);
      viewer.child.kill("SIGTERM");
      assert.deepEqual(await exitWithin(viewer, 10000), { code: 0, signal: null });
      assert.match(viewer.stderr, unchecked);
    } finally {
      holder.signal("SIGCONT");
      holder.stop();
      await viewer.stop();
    }
  });
});

describe("clipboard text", () => {
  test("bytes that are not UTF-8 reach the page as U+FFFD, one for each byte", async () => {
    const rows = [
      { hex: "61fffe62", text: "a\uFFFD\uFFFDb" },
      { hex: "c3a4c3", text: "ä\uFFFD" },
      { hex: "eda080", text: "\uFFFD\uFFFD\uFFFD" },
      { hex: "48616c6c6f", text: "Hallo" },
    ];
    for (const row of rows) {
      const owner = await startOwner(holderProgram, ["--text-hex", row.hex]);
      const { viewer, since } = await open("clipread");
      try {
        const { read } = await report("clipread", since);
        assert.deepEqual([read.error, read.text], [undefined, row.text], row.hex);
      } finally {
        owner.stop();
        await viewer.stop();
      }
    }
  });
});

describe("clipboard files", () => {
  test("files offered only as a copied-files list are offered to the page", async () => {
    const home = makeHome();
    const file = join(home.root, "nur kopiert.txt");
    writeFileSync(file, "kopiert\n");
    const owner = spawn("xclip", ["-quiet", "-selection", "clipboard", "-t", "x-special/gnome-copied-files", "-i"],
      { stdio: ["pipe", "ignore", "pipe"] });
    owner.stdin.end(`copy\nfile://${encodeURI(file)}`);
    await waitUntil("xclip owns the clipboard", async () => {
      const offered = await run("xclip", ["-o", "-selection", "clipboard", "-t", "TARGETS"]).catch(() => ({ stdout: "" }));
      return offered.stdout.split("\n").includes("x-special/gnome-copied-files");
    });
    const { viewer, since } = await open("clipread", { home });
    try {
      const { read } = await report("clipread", since);
      assert.equal(read.error, undefined);
      assert.deepEqual(read.files.map((f) => [f.name, f.size]), [["nur kopiert.txt", 8]]);
    } finally {
      owner.kill("SIGKILL");
      await viewer.stop();
    }
  });

  test("a received file put on the clipboard reads back as that held file", async () => {
    const { viewer, since } = await open("clipback");
    try {
      const back = await report("clipback", since);
      assert.deepEqual(back.errors, []);
      assert.equal(back.written.error, undefined);
      assert.equal(back.read.error, undefined);
      assert.equal(back.read.remote, true);
      assert.deepEqual(back.read.files.map((f) => [f.name, f.size, f.remoteId]), [["zurück.txt", 7, 4]]);
    } finally {
      await viewer.stop();
    }
  });
});

describe("clipboard managers that never answer", () => {
  test("Ctrl+Q after clipboard-write ends soon, asks the manager once and keeps the session folder", async (t) => {
    const manager = await startOwner(managerProgram, []);
    const { home, viewer, since } = await open("clipwrite");
    try {
      const written = await report("clipwrite", since);
      assert.deepEqual(written.errors, []);
      assert.equal(written.written.error, undefined);
      const [session] = home.sessions();
      const kept = join(home.cacheRoot, session, "3", "behalten.txt");
      const [window] = await windowsOf(viewer.child.pid);
      const quit = Date.now();
      await pressKeys(window, "ctrl+q");
      // The viewer gives the manager 2 s; GTK by itself waits 10 s, and without our bound the exit
      // took 14 s. So 9 s tells the two apart on a slow machine too (2.1 s on two busy cores).
      assert.equal((await exitWithin(viewer, 9000)).code, 0);
      t.diagnostic(`ended ${Date.now() - quit} ms after Ctrl+Q`);
      assert.equal(readFileSync(kept, "utf8"), "behalten\n");
      const asked = manager.output().split("\n").filter((line) => line === "request SAVE_TARGETS");
      assert.equal(asked.length, 1, manager.output());
    } finally {
      manager.stop();
      await viewer.stop();
    }
  });
});
