// The viewer as the desktop and the engine treat it over time: a page that stays quiet for longer
// than the engine's idle clean-up, the window as the desktop sees it, and a default browser that
// cannot be started.
import assert from "node:assert/strict";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { exitWithin, makeHome, pressKeys, run, sleep, waitUntil, windowsOf } from "./harness.mjs";
import { useStandIn } from "./stand_in.mjs";

const { portal, open } = useStandIn();
const applicationId = process.env.TV_APPLICATION_ID ?? "com.example.tarvelinde.viewer";
// What a sanitizer or GTK writes when something is wrong; none of it may appear.
const complaints = /runtime error|AddressSanitizer|UndefinedBehaviorSanitizer|Gtk-WARNING|Gtk-CRITICAL|GLib-CRITICAL|transient parent/;

describe("quiet page", () => {
  test("a page quiet for 30 s after hello is still answered, and the viewer then quits with status 0", async () => {
    const { viewer, since } = await open("quietPause");
    try {
      const first = await portal.waitFor("quiet-first", { since });
      assert.deepEqual(first.reply, { target: "tarvelinde-viewer", rid: 1 });
      // A viewer that ends during the quiet stretch fails the row at once, with what it wrote.
      const second = await Promise.race([
        portal.waitFor("quiet-second", { since, timeout: 45000 }),
        viewer.exited.then((ended) => ({ ended })),
      ]);
      assert.equal(second.ended, undefined, `the viewer ended while the page was quiet; stderr: ${viewer.stderr}`);
      assert.deepEqual(second.reply, { target: "tarvelinde-viewer", rid: 2 });
      const [window] = await windowsOf(viewer.child.pid);
      await pressKeys(window, "ctrl+q");
      assert.deepEqual(await exitWithin(viewer, 30000), { code: 0, signal: null }, viewer.stderr);
      assert.doesNotMatch(viewer.stderr, complaints);
    } finally {
      await viewer.stop();
    }
  });
});

describe("desktop", () => {
  // The icon as the package installs it, here into the home's own icon folder. Without it, the
  // system's folders are out of sight too, so that a package installed on this machine cannot
  // lend the window its icon.
  for (const [name, installed] of [["with the installed icon", true], ["without an installed icon", false]]) {
    test(`the window ${name} names its entry's class and ${installed ? "carries" : "has no"} icon`, async () => {
      const home = makeHome();
      let env = {};
      if (installed) {
        const apps = join(home.home, ".local", "share", "icons", "hicolor", "scalable", "apps");
        mkdirSync(apps, { recursive: true });
        copyFileSync(new URL("../../packaging/linux/viewer-icon.svg", import.meta.url), join(apps, `${applicationId}.svg`));
      } else {
        env = { XDG_DATA_DIRS: join(home.root, "keine-symbole"), GSETTINGS_SCHEMA_DIR: "/usr/share/glib-2.0/schemas" };
      }
      const { viewer, since } = await open("hello", { home, env });
      try {
        await portal.waitFor("hello", { since });
        const [window] = await windowsOf(viewer.child.pid);
        const { stdout } = await run("xprop", ["-id", window, "WM_CLASS", "_NET_WM_ICON"]);
        assert.match(stdout, /^WM_CLASS\(STRING\) = "tarvelinde-viewer", /m, "StartupWMClass of the entry");
        const icon = stdout.match(/^_NET_WM_ICON\(CARDINAL\) = \s*Icon \((\d+) x (\d+)\)/m);
        if (installed) assert.ok(icon && Number(icon[1]) > 0 && Number(icon[2]) > 0, stdout.slice(0, 300));
        else assert.equal(icon, null, stdout.slice(0, 300));
      } finally {
        await viewer.stop();
      }
    });
  }

  test("a default browser whose program is missing: one line on standard error, and the viewer goes on", async (t) => {
    const home = makeHome();
    // The desktop's https handler names a program that is not there.
    writeFileSync(join(home.home, ".local", "share", "applications", "tv-browser-stand-in.desktop"),
      `[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=${join(home.root, "fehlt")} %u\n` +
      `MimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
    // Nor may the system's own handlers of https step in: the viewer sees only the home's programs.
    const { viewer, since } = await open("quietForeign", { home, env: {
      XDG_DATA_DIRS: join(home.root, "keine-programme"), GSETTINGS_SCHEMA_DIR: "/usr/share/glib-2.0/schemas",
    } });
    try {
      const shown = await portal.waitFor("quiet-foreign", { since });
      assert.match(shown.href, /\/viewer\?t=quietForeign_/, "the viewer page stays");
      const lines = () => viewer.stderr.split("\n").filter((line) => line.startsWith("Browser konnte nicht gestartet werden: "));
      await waitUntil("the line on standard error", () => lines().length > 0);
      // No second line is to follow: watched for a while.
      await sleep(1000);
      t.diagnostic("watched 1000 ms for a second line");
      assert.equal(lines().length, 1, `stderr: ${viewer.stderr}`);
      assert.match(lines()[0], /^Browser konnte nicht gestartet werden: \S.*$/);
      assert.deepEqual(home.browserLog(), []);
      assert.equal(viewer.child.exitCode, null);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
    } finally {
      await viewer.stop();
    }
  });
});
