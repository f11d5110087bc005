// Runs the real viewer against the portal stand-in, under the X server and D-Bus session the test
// runs in, each time with a fresh home folder and a recording stand-in for the default browser.
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import {
  chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync,
} from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

export const run = promisify(execFile);
export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Looks until check() gives something other than a falsy value and returns that; fails, naming what
// it waited for, after the bound. The bound is generous: it only ends a wait for what never comes.
export async function waitUntil(what, check, timeoutMs = 20000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const seen = await check();
    if (seen) return seen;
    if (Date.now() > end) assert.fail(`${what}: not within ${timeoutMs} ms`);
    await sleep(100);
  }
}

export const viewerProgram = process.env.TV_VIEWER;
export const holderProgram = process.env.TV_CLIPBOARD_HOLDER;

// Every home folder made is removed when the test process ends (a failed row too), unless
// TV_E2E_KEEP is set for a look afterwards. The removal takes links, never what they point to.
const homesMade = [];
process.on("exit", () => {
  if (process.env.TV_E2E_KEEP) return;
  for (const root of homesMade) rmSync(root, { recursive: true, force: true });
});

// A home folder with the XDG settings a desktop would have: videos in "Filme", and a browser
// stand-in that writes every address it is given into browser.log.
export function makeHome() {
  const root = mkdtempSync(join(tmpdir(), "tv-e2e-"));
  homesMade.push(root);
  const home = join(root, "home");
  const config = join(home, ".config");
  const data = join(home, ".local", "share");
  mkdirSync(join(data, "applications"), { recursive: true });
  mkdirSync(config, { recursive: true });
  writeFileSync(join(config, "user-dirs.dirs"), 'XDG_VIDEOS_DIR="$HOME/Filme"\n');
  const log = join(root, "browser.log");
  const browser = join(root, "browser.sh");
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(browser, 0o755);
  writeFileSync(join(data, "applications", "tv-browser-stand-in.desktop"),
    `[Desktop Entry]\nType=Application\nName=Browser stand-in\nExec=${browser} %u\n` +
    `MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;\n`);
  writeFileSync(join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=tv-browser-stand-in.desktop\n" +
    "x-scheme-handler/https=tv-browser-stand-in.desktop\nx-scheme-handler/mailto=tv-browser-stand-in.desktop\n");
  return {
    root, home, log,
    cacheRoot: join(home, ".local", "state", "Tarvelinde", "ViewerClipboard"),
    videos: join(home, "Filme", "Tarvelinde"),
    browserLog: () => (existsSync(log) ? readFileSync(log, "utf8").split("\n").filter(Boolean) : []),
    sessions: function () {
      return existsSync(this.cacheRoot) ? readdirSync(this.cacheRoot).filter((n) => n.startsWith("session-")) : [];
    },
  };
}

export function startViewer({ home, args = [], env = {}, certificate, program = viewerProgram }) {
  const environment = {
    ...process.env,
    HOME: home.home,
    XDG_CONFIG_HOME: join(home.home, ".config"),
    XDG_DATA_HOME: join(home.home, ".local", "share"),
    TV_TEST_CERTIFICATE: certificate,
    ASAN_OPTIONS: "detect_leaks=0",
    ...env,
  };
  for (const base of ["XDG_CACHE_HOME", "XDG_STATE_HOME"]) {
    delete environment[base];
    if (env[base]) environment[base] = env[base];
  }
  for (const [key, value] of Object.entries(env)) if (value === undefined) delete environment[key];
  const child = spawn(program, args, { env: environment, stdio: ["ignore", "pipe", "pipe"] });
  const viewer = { child, stderr: "", stdout: "" };
  child.stdout.on("data", (part) => (viewer.stdout += part));
  child.stderr.on("data", (part) => (viewer.stderr += part));
  viewer.exited = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  viewer.stop = async () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
    await viewer.exited;
  };
  return viewer;
}

// Resolves with the exit or rejects after the timeout.
export async function exitWithin(viewer, ms) {
  const timeout = sleep(ms).then(() => "timeout");
  const outcome = await Promise.race([viewer.exited, timeout]);
  if (outcome === "timeout") throw new Error(`viewer still running after ${ms} ms; stderr: ${viewer.stderr}`);
  return outcome;
}

// Visible top-level windows of a process.
export async function windowsOf(pid) {
  try {
    const { stdout } = await run("xdotool", ["search", "--onlyvisible", "--pid", String(pid)]);
    return stdout.split("\n").filter(Boolean);
  } catch {
    return [];
  }
}

// Once the process shows count windows, the one made last (X hands out rising ids).
export async function newestWindowOnceShown(viewer, count, timeoutMs = 15000) {
  for (const end = Date.now() + timeoutMs; Date.now() < end; await sleep(100)) {
    const windows = await windowsOf(viewer.child.pid);
    if (windows.length >= count) return windows.reduce((a, b) => (Number(b) > Number(a) ? b : a));
  }
  throw new Error(`not ${count} windows within ${timeoutMs} ms; stderr: ${viewer.stderr}`);
}

export async function waitForWindow(name, timeoutMs = 30000) {
  const { stdout } = await run("timeout", [String(timeoutMs / 1000), "xdotool", "search", "--sync", "--onlyvisible",
    "--name", name]);
  return stdout.split("\n").filter(Boolean);
}

// Presses keys in a window the way a user does (through the X server's test extension).
export async function pressKeys(window, ...keys) {
  await run("xdotool", ["windowfocus", "--sync", window]);
  await run("xdotool", ["key", "--clearmodifiers", ...keys]);
}

// The share of the screen in the stand-in page's marker colour, and the number of colours seen.
export async function screenshot(file) {
  return lookAt(file, "root", async (taken) => {
    const { stdout: marker } = await run("convert", [taken, "-fill", "black", "+opaque", "#12ab34", "-fill", "white",
      "-opaque", "#12ab34", "-colorspace", "gray", "-format", "%[fx:mean]", "info:"]);
    const { stdout: colours } = await run("identify", ["-format", "%k", taken]);
    return { marker: Number(marker), colours: Number(colours) };
  });
}

// A screenshot of an X window (or "root") that look(path) judges, then kept as file for a person to
// look at. Taken and judged under a name of this process: another run of the stage may take the
// same screenshot, and its rename would put its own picture under the shared name.
export async function lookAt(file, window, look) {
  const taken = `${file}.${process.pid}.png`;
  await run("import", ["-window", window, taken]);
  try {
    return await look(taken);
  } finally {
    renameSync(taken, file);
  }
}

// A screenshot once shows(shot) holds, or the last one taken within the bound: a page may be loaded
// well before its frame is on the screen.
export async function screenshotUntil(file, shows, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const shot = await screenshot(file);
    if (shows(shot) || Date.now() > end) return shot;
    await sleep(300);
  }
}
export const showsPage = (shot) => shot.marker > 0.02;

// Puts a file on the X clipboard through the holder program, which answers the first `answered`
// requests for it at once and the others once release() is called. Resolves once it owns the
// clipboard; held() resolves once it holds a request.
export async function holdClipboard(file, { answered = 0, program = holderProgram } = {}) {
  const holder = spawn(program, [`file://${encodeURI(file)}\r\n`, String(answered)], { stdio: ["pipe", "pipe", "pipe"] });
  let said = "";
  holder.stderr.on("data", (part) => (said += part));
  let output = "";
  holder.stdout.on("data", (part) => (output += part));
  await new Promise((resolve) => holder.stdout.once("data", resolve));
  return {
    held: () => waitUntil("the clipboard's owner holds a request", () => output.includes("held\n")),
    pid: holder.pid,
    // How it ended, if it has: its status or signal and what it wrote on standard error.
    ended: () => (holder.exitCode === null && holder.signalCode === null ? null
      : { code: holder.exitCode, signal: holder.signalCode, stderr: said }),
    release: () => holder.stdin.end("\n"),
    stop: () => holder.kill(),
    // SIGSTOP makes an owner that never answers; SIGCONT lets it go on.
    signal: (name) => holder.exitCode === null && holder.kill(name),
  };
}

// The processes below pid, read from /proc: pid and command name of each.
export function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const close = stat.lastIndexOf(")");
      const name = stat.slice(stat.indexOf("(") + 1, close);
      const parent = Number(stat.slice(close + 2).split(" ")[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push({ pid: Number(entry), name });
    } catch {
      // Gone while we looked.
    }
  }
  const found = [];
  const walk = (parent) => {
    for (const child of children.get(parent) ?? []) {
      found.push(child);
      walk(child.pid);
    }
  };
  walk(pid);
  return found;
}

// The engine's web content processes below pid (the kernel keeps 15 characters of a name).
export const webProcessesOf = (pid) =>
  descendants(pid).filter((p) => p.name.startsWith("WebKitWebProces")).map((p) => p.pid);

// The pixels of an image file as 8-bit RGBA, with its size: two images show the same picture when
// these are equal, whatever their files' bytes.
export async function pixelsOf(file) {
  const { stdout: size } = await run("identify", ["-format", "%wx%h", file]);
  const { stdout: rgba } = await run("convert", [file, "-depth", "8", "rgba:-"], { encoding: "buffer", maxBuffer: 1 << 28 });
  return { size, rgba };
}
