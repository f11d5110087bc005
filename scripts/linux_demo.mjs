// The Linux demo: the portal stand-in on 127.0.0.1, the viewer built for it, a demo link, and the
// page's visible bridge exchange. Headless (no display of the user's), it saves a screenshot of
// the window and prints its path; with a display, the window stays until it is closed.
//   node scripts/linux_demo.mjs VIEWER OUTPUT_FOLDER [--headless]
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, rmSync } from "node:fs";
import { join, resolve } from "node:path";

import { Portal, makeCertificate, scenarioToken } from "../tests/linux/portal/portal.mjs";
import { makeHome, startViewer, sleep } from "../tests/linux/harness.mjs";

// The demo names its home folder and the files it left there, so they stay for a look.
process.env.TV_E2E_KEEP = "1";

const [viewerProgram, output, mode] = process.argv.slice(2);
const headless = mode === "--headless";
const port = Number(new URL(process.env.TV_DEMO_ORIGIN ?? "https://127.0.0.1:47443").port);
const folder = resolve(output);
rmSync(folder, { recursive: true, force: true });
mkdirSync(folder, { recursive: true });

const certificate = makeCertificate(folder);
const portal = await new Portal({ port, certificate }).start();
const home = makeHome();
if (headless) {
  // The demo's own X server has an empty clipboard; give the page something to read.
  // xclip stays behind to serve the clipboard; it must hold none of our pipes open.
  const xclip = spawn("xclip", ["-selection", "clipboard", "-i"], { stdio: ["pipe", "ignore", "ignore"], detached: true });
  xclip.stdin.end("Text aus der lokalen Zwischenablage");
  xclip.unref();
}
const viewer = startViewer({ home, args: [`tarvelinde-viewer:${scenarioToken("demo")}`], certificate: certificate.cert,
  program: viewerProgram });
console.log(`Portal stand-in: ${portal.origin} (demo home folder ${home.home})`);

const demo = await portal.waitFor("demo", { timeout: 60000 });
for (const line of [
  `hello: ${demo.hello.error ?? "beantwortet"}`,
  `Datei im Sitzungsordner: ${demo.errors.length ? demo.errors.join("; ") : "abgelegt unter " + home.cacheRoot}`,
  `Zwischenablage gelesen: ${demo.clip.error ?? (demo.clip.files ? `${demo.clip.files.length} Datei(en)` : `"${demo.clip.text ?? ""}"`)}`,
  `Aufzeichnung: ${demo.recorded.errors.length ? demo.recorded.errors.join("; ") : demo.recorded.ended}`,
]) console.log(`  ${line}`);

if (headless) {
  await sleep(800);
  const shot = join(folder, "viewer-demo.png");
  execFileSync("import", ["-window", "root", shot]);
  console.log(`Screenshot of the viewer window: ${shot}`);
  await viewer.stop();
} else {
  console.log("The viewer window stays open; close it (or press Ctrl+Q) to end the demo.");
  await viewer.exited;
}
await portal.stop();
process.exit(0);
