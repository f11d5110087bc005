// The activation token a launcher hands the viewer, under X11 (where GTK hands it on to the window
// manager as the startup id): it reaches GTK, and no program that the viewer starts; a second link
// while a viewer runs brings the running window to the front.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readFileSync } from "node:fs";
import { describe, test } from "node:test";

import { exitWithin, run, sleep, startViewer, waitForWindow, webProcessesOf } from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { portal, certificate, report, open } = useStandIn();

const tokenNames = ["XDG_ACTIVATION_TOKEN", "DESKTOP_STARTUP_ID"];
const environOf = (pid) => readFileSync(`/proc/${pid}/environ`, "latin1").split("\0").filter(Boolean);
// The startup id that GTK set on the viewer's client leader window, which window managers read.
async function startupIdOf(window) {
  const { stdout: leader } = await run("xprop", ["-id", window, "WM_CLIENT_LEADER"]);
  const id = leader.match(/window id # (0x[0-9a-f]+)/)?.[1];
  assert.ok(id, `the viewer's window names its client leader: ${leader}`);
  const { stdout } = await run("xprop", ["-id", id, "_NET_STARTUP_ID"]);
  return stdout.match(/= "(.*)"/)?.[1] ?? `(none: ${stdout.trim()})`;
}
const focused = async () => (await run("xdotool", ["getwindowfocus"])).stdout.trim();

// Polls until check() holds, for up to 20 s; says what it saw last otherwise.
async function until(what, check) {
  let seen;
  for (let i = 0; i < 100; i++) {
    seen = await check();
    if (seen === true) return;
    await sleep(200);
  }
  assert.fail(`${what}; saw ${seen}`);
}

describe("activation", () => {
  test("the token reaches GTK and no program the viewer starts; a second link presents the running window",
    async () => {
      const { viewer, since, home } = await open("hello", {
        env: { XDG_ACTIVATION_TOKEN: "tv-token-eins", DESKTOP_STARTUP_ID: "tv-startup-eins" },
      });
      const other = spawn(process.env.TV_FOCUS_WINDOW, [], { env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" },
        stdio: ["pipe", "ignore", "inherit"] });
      try {
        await report("hello", since);
        const [window] = await waitForWindow("Tarvelinde Viewer");
        assert.equal(await startupIdOf(window), "tv-token-eins");
        const web = webProcessesOf(viewer.child.pid);
        assert.ok(web.length > 0, "the viewer has a web process");
        for (const pid of web) {
          assert.deepEqual(environOf(pid).filter((entry) => tokenNames.some((name) => entry.startsWith(`${name}=`))),
            [], `the environment of web process ${pid}`);
        }

        // Another window takes the X input focus (there is no window manager to give it).
        const [otherWindow] = await waitForWindow("Anderes Fenster");
        await run("xdotool", ["windowfocus", "--sync", otherWindow]);
        assert.equal(await focused(), otherWindow);

        const before = portal.reports.length;
        const second = startViewer({ home, args: [link("hello")], certificate: certificate.cert,
          env: { XDG_ACTIVATION_TOKEN: "tv-token-zwei", DESKTOP_STARTUP_ID: undefined } });
        assert.deepEqual(await exitWithin(second, 20000), { code: 0, signal: null });
        await until("the running window has the input focus again", async () => (await focused()) === window ||
          await focused());
        assert.equal(await startupIdOf(window), "tv-token-zwei");
        // Nothing else: no second page, no second window.
        await sleep(1000);
        assert.deepEqual(portal.reports.slice(before).map((r) => r.kind), [], "reports within 1 s of the second start");
        assert.deepEqual(await waitForWindow("Tarvelinde Viewer"), [window]);
      } finally {
        other.stdin.end();
        await viewer.stop();
      }
    });
});
