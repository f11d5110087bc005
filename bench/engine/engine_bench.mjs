// The Linux viewer's two bulk paths end to end in the real engine, next to the engine's own
// ceiling for the same message shapes, measured in the same run:
//   page -> file: 256 MiB through the bridge into the session folder ("chunk");
//   file -> page: 256 MiB of a file on the clipboard read into the page ("read").
// Rates are MB/s (10^6 bytes per second); a ratio is end-to-end / ceiling.
//   node engine_bench.mjs CEILING_PROGRAM VIEWER CLIPBOARD_HOLDER PORT
import { execFileSync, spawn } from "node:child_process";
import { openSync, writeSync, closeSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { Portal, makeCertificate, scenarioToken } from "../../tests/linux/portal/portal.mjs";
import { makeHome, startViewer, sleep } from "../../tests/linux/harness.mjs";

const [ceilingProgram, viewerProgram, holderProgram, port] = process.argv.slice(2);
const mb = (bytes, seconds) => bytes / seconds / 1e6;

const ceiling = JSON.parse(execFileSync(ceilingProgram, { encoding: "utf8" }).trim().split("\n").pop());

const certificate = makeCertificate();
const portal = await new Portal({ port: Number(port), certificate }).start();

// Peak resident memory of a process, from the kernel's own high-water mark.
const peakKiB = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);

async function run(scenario, home) {
  const since = portal.reports.length;
  const viewer = startViewer({ home, args: [`tarvelinde-viewer:${scenarioToken(scenario)}`], certificate: certificate.cert,
    program: viewerProgram });
  const result = await portal.waitFor(scenario, { since, timeout: 600000 });
  const peak = peakKiB(viewer.child.pid);
  await viewer.stop();
  return { ...result, peakKiB: peak };
}

const send = await run("benchsend", makeHome());

const home = makeHome();
const file = join(home.root, "bench-read.bin");
const fd = openSync(file, "w");
const block = Buffer.alloc(1 << 20);
for (let i = 0; i < 256; i++) {
  block.fill(i);
  writeSync(fd, block);
}
closeSync(fd);
const holder = spawn(holderProgram, [`file://${file}\r\n`], { stdio: ["pipe", "pipe", "inherit"] });
await new Promise((resolve) => holder.stdout.once("data", resolve));
holder.stdin.end("\n");
const read = await run("benchread", home);
holder.kill();
await portal.stop();

const sendRate = mb(send.bytes, send.seconds);
const readRate = mb(read.bytes, read.seconds);
const result = {
  ceiling: { pageToNativeMBps: ceiling.inboundMBps, nativeToPageMBps: ceiling.outboundMBps },
  pageToFile: { MBps: Number(sendRate.toFixed(1)), ratioToCeiling: Number((sendRate / ceiling.inboundMBps).toFixed(2)),
    errors: send.errors, viewerPeakMiB: Number((send.peakKiB / 1024).toFixed(1)) },
  fileToPage: { MBps: Number(readRate.toFixed(1)), ratioToCeiling: Number((readRate / ceiling.outboundMBps).toFixed(2)),
    bytes: read.bytes, viewerPeakMiB: Number((read.peakKiB / 1024).toFixed(1)) },
};
console.log(JSON.stringify(result, null, 2));
process.exit(0);
