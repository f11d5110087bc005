// The Wayland side of the rows: the weston that run.sh started (its window on the X server, which
// is where keys and clicks go in), and its clipboard through wl-clipboard.
import { spawn } from "node:child_process";
import { join } from "node:path";

import { lookAt, run, screenshot, sleep } from "../harness.mjs";

// The viewer talks to weston only: no X server to fall back to, and GDK may not pick another back end.
export const waylandEnv = { DISPLAY: undefined, GDK_BACKEND: "wayland" };

export async function westonWindow() {
  const { stdout } = await run("xdotool", ["search", "--class", "^Weston Compositor$"]);
  const [window] = stdout.split("\n").filter(Boolean);
  if (!window) throw new Error("weston's window is not on the X server");
  return window;
}

// A click on a point of the page's marker that is on screen: the desktop shell puts other windows
// where it likes, and one may cover a part of the viewer. Weston's X11 back end takes the X
// pointer's motion as relative to where it last entered weston's window, and other clients (wl-copy's
// passing surface) can leave its own pointer elsewhere; so the X pointer first leaves the window,
// which is smaller than the X screen, and enters it again at the point.
export async function clickViewer() {
  const file = join(process.env.TV_SHOTS ?? "/tmp", "wayland-click.png");
  let point;
  for (let i = 0; i < 30 && !point; i++) {
    const { stdout } = await lookAt(file, "root", (taken) => run("convert", [taken, "-fill", "black", "+opaque",
      "#12ab34", "-transparent", "black", "sparse-color:-"], { maxBuffer: 64 * 1024 * 1024 }));
    const points = stdout.trim().split(/\s+/).filter(Boolean);
    if (points.length > 0) point = points[Math.floor(points.length / 2)].split(",").slice(0, 2);
    else await sleep(300);
  }
  if (!point) throw new Error("the page's marker is nowhere on weston's output");
  await run("xdotool", ["mousemove", ...(await outside()), "mousemove", "--window", await westonWindow(), point[0],
    point[1], "click", "1"]);
}

// The X screen's corner, out of weston's window.
export async function outside() {
  const { stdout } = await run("xdotool", ["getdisplaygeometry"]);
  return stdout.trim().split(/\s+/).map((n) => String(Number(n) - 1));
}

// Another window on the desktop (focus_window.c), which the compositor gives the keyboard. Resolves
// once it has it; close() ends it and resolves once it is gone.
export async function otherWindow() {
  const child = spawn(process.env.TV_FOCUS_WINDOW, [], { env: { ...process.env, ...cleanWaylandEnv(), ASAN_OPTIONS: "detect_leaks=0" },
    stdio: ["pipe", "pipe", "inherit"] });
  let out = "";
  const exited = new Promise((resolve) => child.on("exit", resolve));
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`the other window had no keyboard within 20 s: ${out}`)), 20000);
    child.stdout.on("data", (part) => {
      out += part;
      if (out.split("\n").includes("active")) {
        clearTimeout(timer);
        resolve();
      }
    });
  });
  return {
    close: async () => {
      child.stdin.end();
      await exited;
    },
  };
}

const cleanWaylandEnv = () => {
  const env = {};
  for (const [key, value] of Object.entries(waylandEnv)) if (value !== undefined) env[key] = value;
  return env;
};

// Sets the selection. wl-copy serves it from a process of its own in the background, which ends
// when another selection replaces it or when weston stops; so only the foreground part is waited
// for, and it gets none of this process's pipes, which it would hold open for as long as it serves.
export function wlCopy(content, type) {
  const args = type ? ["--type", type] : [];
  const copy = spawn("wl-copy", args, { stdio: ["pipe", "ignore", "ignore"] });
  copy.stdin.end(content);
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => {
      copy.kill();
      reject(new Error("wl-copy did not set the selection within 10 s"));
    }, 10000);
    copy.on("error", reject);
    copy.on("exit", (code) => {
      clearTimeout(timer);
      code === 0 ? resolve() : reject(new Error(`wl-copy ended with ${code}`));
    });
  });
}

// The selection's content as a given type (or as text), exactly as its owner sends it.
export async function wlPaste(...args) {
  const { stdout } = await run("wl-paste", ["--no-newline", ...args], { timeout: 10000 });
  return stdout;
}

export async function wlTypes() {
  const { stdout } = await run("wl-paste", ["--list-types"], { timeout: 10000 });
  return stdout.split("\n").filter(Boolean);
}

// A screenshot of weston's output once it shows the page's marker, or the last of `tries`: the
// page may be loaded before its first frame is drawn.
export async function screenshotOfPage(file, tries = 30) {
  let shot;
  for (let i = 0; i < tries; i++) {
    shot = await screenshot(file);
    if (shot.marker > 0.02) break;
    await sleep(300);
  }
  return shot;
}

// The clipboard's text once it is `expected`, or whatever it was at the last of `tries` looks: the
// owner of a new selection may need a moment to claim it.
export async function wlPasteSettled(expected, tries = 30) {
  let seen;
  for (let i = 0; i < tries; i++) {
    seen = await wlPaste().catch((error) => `(wl-paste: ${error.message})`);
    if (seen === expected) break;
    await sleep(100);
  }
  return seen;
}
