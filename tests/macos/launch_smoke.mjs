// The real bundle on this Mac, once, against the local portal stand-in: a test build (it trusts the
// stand-in's test CA, named by TV_TEST_CERTIFICATE, and no other) started with a demo link must
// load the viewer page, whose "hello" is answered; asked to quit, it must end by itself with its
// session folder removed. Every wait is bounded. Usage: node launch_smoke.mjs BUNDLE PORT
import assert from "node:assert/strict";
import { execFile, spawn } from "node:child_process";
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { promisify } from "node:util";

import { Portal, makeCertificate, scenarioToken } from "../linux/portal/portal.mjs";

const run = promisify(execFile);
const [bundle, port] = process.argv.slice(2);
if (!bundle || !port) {
  console.error("usage: node launch_smoke.mjs BUNDLE PORT");
  process.exit(2);
}
const plist = readFileSync(join(bundle, "Contents", "Info.plist"), "utf8");
const plistString = (key) => new RegExp(`<key>${key}</key>\\s*<string>([^<]+)</string>`).exec(plist)?.[1];
const bundleId = plistString("CFBundleIdentifier");
const executable = plistString("CFBundleExecutable");
assert.ok(bundleId, "the bundle's property list names no CFBundleIdentifier");
assert.ok(executable, "the bundle's property list names no CFBundleExecutable");
// The quit below goes by identifier: only a test bundle's own one cannot reach a running product.
assert.ok(bundleId.endsWith(".test"), `${bundleId} is not a test bundle's identifier`);
const program = join(bundle, "Contents", "MacOS", executable);

const home = mkdtempSync(join(tmpdir(), "tv-launch-"));
const cacheRoot = join(home, "Library", "Caches", "Tarvelinde", "ViewerClipboard");
const sessions = () => (existsSync(cacheRoot) ? readdirSync(cacheRoot).filter((n) => n.startsWith("session-")) : []);
const certificate = makeCertificate();
const portal = await new Portal({ port: Number(port), certificate }).start();
const within = (promise, ms, what) =>
  Promise.race([promise, new Promise((_, reject) => setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms))]);

const viewer = spawn(program, [`tarvelinde-viewer:${scenarioToken("hello")}`], {
  env: { ...process.env, HOME: home, TV_TEST_CERTIFICATE: certificate.ca },
  stdio: ["ignore", "inherit", "inherit"],
});
const exited = new Promise((resolve) => viewer.on("exit", (code, signal) => resolve({ code, signal })));
let status = 0;
try {
  const hello = await portal.waitFor("hello", { timeout: 60000 });
  assert.deepEqual(hello.reply, { target: "tarvelinde-viewer", rid: 5 });
  assert.equal(hello.version, "1.0.36");
  assert.ok(sessions().length === 1, `one session folder while the viewer runs, not ${sessions().length}`);
  // The quit Apple event, as the Dock sends it. The first run may ask to let this terminal control
  // the viewer (Privacy & Security → Automation).
  await within(run("osascript", ["-e", `tell application id "${bundleId}" to quit`]), 30000, "osascript ended");
  const { code, signal } = await within(exited, 30000, "the viewer quit");
  assert.equal(signal, null, `the viewer ended by signal ${signal}`);
  assert.equal(code, 0);
  assert.deepEqual(sessions(), [], "the session folder is removed when the viewer quits");
  console.log(`launch smoke test passed: hello answered, quit, session folder removed (${bundleId})`);
} catch (error) {
  console.error(`launch smoke test FAILED: ${error.message}`);
  status = 1;
} finally {
  if (viewer.exitCode === null && viewer.signalCode === null) viewer.kill("SIGKILL");
  await portal.stop();
  rmSync(home, { recursive: true, force: true });
}
process.exit(status);
