// The viewer's main frame never leaves the viewer page: every way out that has a request is
// refused before the request is sent and handed to the browser; the ways out without one are
// undone; the page keeps its bridge; printing and downloads are refused.
import assert from "node:assert/strict";
import { lstatSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import {
  lookAt, makeHome, run, screenshot, screenshotUntil, showsPage, sleep, startViewer, waitUntil, windowsOf,
} from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { port, portal, certificate, open } = useStandIn();
const portalOrigin = `https://127.0.0.1:${port}`;
const otherOrigin = `https://localhost:${port}`;
const helloReply = { target: "tarvelinde-viewer" };

const loadsSince = (since) => portal.reports.slice(since).filter((r) => r.kind === "viewer").length;

// A click where a user would click: in the middle of the viewer window.
async function clickWindow(pid) {
  const [window] = await windowsOf(pid);
  await run("xdotool", ["windowfocus", "--sync", window]);
  await run("xdotool", ["mousemove", "--window", window, "400", "300", "click", "1"]);
}

// Clicks each element the page puts over itself (reported as NAME-target), after the one before
// has been handled: its address in the browser's log, or a page's report that it took it.
async function clickThrough(viewer, name, since, handled) {
  let at = since;
  for (const done of handled) {
    const target = await portal.waitFor(`${name}-target`, { since: at });
    at = portal.reports.indexOf(target) + 1;
    await clickWindow(viewer.child.pid);
    await waitUntil(`${name} step ${target.step} handled`, done);
  }
}

// Every file below a folder, links not followed.
function filesBelow(folder) {
  const found = [];
  for (const name of readdirSync(folder)) {
    const path = join(folder, name);
    const entry = lstatSync(path);
    if (entry.isDirectory()) found.push(...filesBelow(path));
    else found.push(path);
  }
  return found;
}

describe("navigation guard", () => {
  test("no way out with a request reaches a server; the browser gets each address; the page stays", async (t) => {
    const { home, viewer, since, requests } = await open("navleave");
    try {
      // The page takes its next way out once the browser has the address of the one before.
      for (let way = 1; way <= 9; way++) {
        await waitUntil(`the browser gets address ${way}: ${home.browserLog()}`, () => home.browserLog().length >= way);
        portal.say(`navleave-${way}`);
      }
      const left = await portal.waitFor("navleave", { since, timeout: 30000 });
      assert.equal(left.reply.target, helloReply.target, "the bridge still answers");
      assert.match(left.href, new RegExp(`^${portalOrigin.replace(/\./g, "\\.")}/viewer\\?t=navleave_`));
      assert.equal(left.loads, 1, "the viewer page was never loaded again");
      assert.equal(loadsSince(since), 1, "no second viewer document");
      // No address is to come twice: watched for a while.
      await sleep(500);
      t.diagnostic("watched 500 ms for a further address");
      const opened = home.browserLog();
      const expected = [
        `${otherOrigin}/foreign?zuweisung`,
        `${otherOrigin}/foreign?verweis`,
        `${otherOrigin}/foreign?formular=get`,
        `${otherOrigin}/sink?post`,
        `${otherOrigin}/foreign?meta`,
        `${otherOrigin}/foreign?umgeleitet`,
        `${portalOrigin}/viewer/`,
        `${portalOrigin}/logout`,
        `${otherOrigin}/redirect?to=${encodeURIComponent(`${portalOrigin}/viewer?t=navleave_zurueck`)}`,
      ];
      assert.deepEqual(opened, expected, "the browser got every address, once, in order");
      const seen = portal.log.slice(requests);
      assert.deepEqual(seen.filter((r) => r.host === `localhost:${port}`), [], "nothing reached the other server");
      assert.deepEqual(seen.filter((r) => ["/viewer/", "/logout"].includes(r.path)), [],
        "no other portal page was requested");
      const redirected = seen.filter((r) => r.path === "/viewer" && r.cookie.includes("sitzung=offen"));
      assert.equal(redirected.length, 1, "the portal's own redirect was requested, with the session's cookie");
    } finally {
      await viewer.stop();
    }
  });

  test("about:blank by assignment and by replace from the page: the viewer page comes back", async (t) => {
    const { viewer, since } = await open("navblank");
    try {
      const alive = await portal.waitFor("navblank", { since, timeout: 30000 });
      assert.equal(alive.reply.target, helloReply.target);
      assert.match(alive.href, /\/viewer\?t=navblank_/);
      t.diagnostic(`viewer page loads: ${alive.loads}`);
      const shot = await screenshotUntil(join(process.env.TV_SHOTS ?? "/tmp", "navigation-after-blank.png"), showsPage);
      assert.ok(shot.marker > 0.02, `the viewer page is on screen (${shot.marker})`);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1);
    } finally {
      await viewer.stop();
    }
  });

  // The frame's about:blank has no request to refuse: it replaces the viewer page, which the guard
  // then loads again. The frame's foreign address is refused before its request: the page stays.
  for (const [scenario, outcome, browser, loads, settled] of [
    ["navframeblank", "brings the viewer page back", [], 2,
      (clickedAt) => portal.reports.slice(clickedAt).some((r) => r.kind === "viewer")],
    ["navframeaway", "leaves the viewer page in place", [`${otherOrigin}/foreign?rahmen`], 1,
      (clickedAt, home) => home.browserLog().length > 0],
  ]) {
    test(`${scenario}: a cross-origin frame's top.location after a click ${outcome}`, async (t) => {
      const { home, viewer, since, requests } = await open(scenario);
      try {
        await portal.waitFor(`${scenario}-ready`, { since });
        const clickedAt = portal.reports.length;
        // A click before the frame is on the screen is lost: click again until the frame has one.
        for (let tries = 1; ; tries++) {
          await clickWindow(viewer.child.pid);
          const clicked = await portal.waitFor("navframe-clicked", { since, timeout: 5000 }).catch(() => null);
          if (clicked) break;
          assert.ok(tries < 6, "the frame was never clicked");
        }
        await waitUntil(`what the click does (browser: ${home.browserLog()})`, () => settled(clickedAt, home));
        const alive = await portal.waitFor(`${scenario}-alive`, { since: portal.reports.length, timeout: 15000 });
        assert.equal(alive.reply.target, helloReply.target, "the bridge answers after the click");
        assert.match(alive.href, new RegExp(`/viewer\\?t=${scenario}_`));
        assert.equal(alive.loads, loads, "how often the viewer page was loaded");
        // Nothing else is to follow: watched for a while.
        await sleep(1000);
        t.diagnostic("watched 1000 ms after the click's outcome");
        assert.equal(loadsSince(since), loads, "viewer documents");
        assert.deepEqual(home.browserLog(), browser);
        assert.deepEqual(portal.log.slice(requests).filter((r) => r.path === "/foreign"), [],
          "the frame's address was not requested");
      } finally {
        await viewer.stop();
      }
    });
  }

  test("a fragment change leaves the bridge answering", async () => {
    const { viewer, since } = await open("navhash");
    try {
      const hashed = await portal.waitFor("navhash", { since });
      assert.match(hashed.href, /#hilfe$/);
      assert.equal(hashed.reply.target, helloReply.target);
    } finally {
      await viewer.stop();
    }
  });

  test("window.print() opens no window", async (t) => {
    const { viewer, since } = await open("navprint");
    try {
      const printed = await portal.waitFor("navprint", { since });
      assert.equal(printed.reply.target, helloReply.target);
      // The page waited 1.5 s after its print() before it reported; and a little more here.
      await sleep(1000);
      t.diagnostic("watched 2500 ms for a print dialog");
      assert.equal((await windowsOf(viewer.child.pid)).length, 1, "no print dialog");
    } finally {
      await viewer.stop();
    }
  });

  test("a filter that cannot be stored is told on stderr, and foreign pages still stay out", async () => {
    const home = makeHome();
    mkdirSync(join(home.home, ".cache", "Tarvelinde"), { recursive: true });
    writeFileSync(join(home.home, ".cache", "Tarvelinde", "ContentFilter"), "");
    const { viewer, since } = await open("navigate", { home });
    try {
      const navigated = await portal.waitFor("navigate", { since });
      assert.match(navigated.href, /\/viewer\?t=navigate_/, "the viewer page is still the one shown");
      assert.match(viewer.stderr, /^Inhaltsfilter: mkdir \S*ContentFilter: Not a directory$/m);
      await waitUntil("the browser gets the foreign page", () => home.browserLog().includes(`${otherOrigin}/foreign?top`));
    } finally {
      await viewer.stop();
    }
  });

  test("an attachment in a frame and download links write nothing into the home folder", async (t) => {
    const { home, viewer, since, requests } = await open("navdownload");
    try {
      const done = await portal.waitFor("navdownload", { since });
      const offered = portal.log.slice(requests).filter((r) => r.path === "/download");
      t.diagnostic(`attachments requested: ${offered.map((r) => r.host).join(", ")}`);
      assert.ok(offered.some((r) => r.host === `localhost:${port}`), "the frame's attachment was answered");
      assert.equal(done.reply.target, helloReply.target);
      assert.match(done.href, /\/viewer\?t=navdownload_/);
      // No file is to appear: watched for a while.
      await sleep(1500);
      t.diagnostic("watched 1500 ms for a downloaded file");
      const files = filesBelow(home.home);
      assert.deepEqual(files.filter((f) => /Anhang/.test(f)), [], "no file by the offered names");
      const small = files.filter((f) => lstatSync(f).isFile() && lstatSync(f).size < 1 << 20);
      assert.deepEqual(small.filter((f) => readFileSync(f).includes("NAVDOWNLOAD")), [], "no file with the bytes");
    } finally {
      await viewer.stop();
    }
  });

  test("loads under way go on while a clicked link, a new-window link and a form go to the browser", async () => {
    portal.released = false;
    const { home, viewer, since, requests } = await open("navclick");
    try {
      const expected = [`${otherOrigin}/foreign?klick`, `${otherOrigin}/foreign?neu`, `${otherOrigin}/foreign?formular=klick`];
      await clickThrough(viewer, "navclick", since, expected.map((_, i) => () => home.browserLog().length > i));
      portal.release();
      const done = await portal.waitFor("navclick", { since });
      assert.deepEqual(done.results, { fetch: "ok langsam ?eigen", fremd: "ok langsam ?fremd", xhr: "ok langsam ?xhr",
        socket: "ok fertig" }, "every load finished");
      assert.equal(done.reply.target, helloReply.target);
      assert.deepEqual(home.browserLog(), expected);
      assert.deepEqual(portal.log.slice(requests).filter((r) => r.path === "/foreign"), [], "no foreign page requested");
      assert.equal(loadsSince(since), 1, "the viewer page stayed");
    } finally {
      await viewer.stop();
    }
  });

  test("a page's own link routing keeps working, and opening its document anew leaves the guard", async () => {
    portal.released = false;
    const { home, viewer, since, requests } = await open("navroute");
    try {
      const routedAt = () => portal.reports.slice(since).filter((r) => r.kind === "navroute-target").length > 1;
      await clickThrough(viewer, "navroute", since, [routedAt, () => home.browserLog().length > 0]);
      portal.release();
      const done = await portal.waitFor("navroute", { since });
      assert.deepEqual(done.routed, ["/portal/hilfe"], "the page's router took its link");
      assert.deepEqual([done.socket, done.fetched], ["ok fertig", "ok langsam ?route"], "the document's loads lived on");
      assert.deepEqual(home.browserLog(), [`${otherOrigin}/foreign?nachher`]);
      assert.deepEqual(portal.log.slice(requests).filter((r) => ["/foreign", "/portal/hilfe"].includes(r.path)), []);
    } finally {
      await viewer.stop();
    }
  });

  test("a same-origin download link and a new viewer document with a fragment go to the browser unrequested", async () => {
    const { home, viewer, since, requests } = await open("navbefore");
    try {
      const addresses = [`${portalOrigin}/download?name=Anhang-Klick.txt`, `${portalOrigin}/viewer?t=navbefore_weiter#x`];
      await clickThrough(viewer, "navbefore", since, [() => home.browserLog().length > 0]);
      await waitUntil("the assigned address in the browser", () => home.browserLog().length > 1);
      // Both launches run at once, so they may be logged in either order.
      assert.deepEqual(home.browserLog().sort(), addresses.sort());
      const seen = portal.log.slice(requests).map((r) => r.path);
      assert.deepEqual(seen.filter((path) => path === "/download"), [], "the download was not requested");
      assert.equal(seen.filter((path) => path === "/viewer").length, 1, "only the first viewer document was requested");
    } finally {
      await viewer.stop();
    }
  });

  test("a viewer address redirected to data: and to about:blank brings the viewer document back", async () => {
    const { viewer, since } = await open("navredirect");
    try {
      const back = await portal.waitFor("navredirect", { since, timeout: 30000 });
      assert.equal(back.loads, 3, "loaded once and brought back twice");
      assert.equal(back.reply.target, helloReply.target);
      const file = join(process.env.TV_SHOTS ?? "/tmp", "navigation-after-redirect.png");
      let shot = await screenshot(file);
      for (const end = Date.now() + 15000; shot.marker <= 0.02 && Date.now() < end; await sleep(250)) {
        shot = await screenshot(file);
      }
      assert.ok(shot.marker > 0.02, `the viewer page is on screen (${shot.marker})`);
    } finally {
      await viewer.stop();
    }
  });

  test("a click on a file input opens no chooser, and the page gets no file", async () => {
    const { viewer, since } = await open("navfile");
    try {
      const target = await portal.waitFor("navfile-target", { since });
      await clickWindow(viewer.child.pid);
      const chosen = await portal.waitFor("navfile", { since: portal.reports.indexOf(target) });
      assert.deepEqual([chosen.outcome, chosen.files], ["cancel", 0]);
      assert.equal(chosen.reply.target, helloReply.target);
      assert.equal((await windowsOf(viewer.child.pid)).length, 1, "no chooser window");
    } finally {
      await viewer.stop();
    }
  });

  test("the context menu of a link speaks German under the C locale, and its first item opens the browser", async () => {
    portal.released = false;
    const home = makeHome();
    const since = portal.reports.length;
    const viewer = startViewer({ home, args: [link("navmenu")], certificate: certificate.cert,
      env: { LANG: "C", LC_ALL: "C", LANGUAGE: undefined } });
    try {
      await portal.waitFor("navmenu-target", { since });
      const [window] = await windowsOf(viewer.child.pid);
      await run("xdotool", ["windowfocus", "--sync", window]);
      await run("xdotool", ["mousemove", "--window", window, "400", "300", "click", "3"]);
      let menu;
      for (const end = Date.now() + 15000; !menu && Date.now() < end; await sleep(100)) {
        menu = (await windowsOf(viewer.child.pid)).find((id) => id !== window);
      }
      assert.ok(menu, "the menu is up");
      // Looked at: the menu's items, drawn once it shows more than its background.
      const file = join(process.env.TV_SHOTS ?? "/tmp", "navigation-context-menu.png");
      const colours = async () =>
        Number((await lookAt(file, menu, (taken) => run("identify", ["-format", "%k", taken]))).stdout);
      for (const end = Date.now() + 15000; (await colours()) < 8 && Date.now() < end;) await sleep(100);
      await run("xdotool", ["mousemove", "--window", menu, "40", "18", "click", "1"]);
      await waitUntil("the link in the browser", () => home.browserLog().length > 0);
      portal.release();
      const done = await portal.waitFor("navmenu", { since });
      assert.equal(done.fetched, "ok langsam ?menue", "the page's load went on");
      assert.deepEqual(home.browserLog(), [`${otherOrigin}/foreign?menue`]);
    } finally {
      await viewer.stop();
    }
  });
});
