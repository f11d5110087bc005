// The Linux viewer's two bulk paths end to end in the real engine, next to the engine's own
// ceiling for the same message shapes, measured in the same run:
//   page -> file: 256 MiB through the bridge into the session folder ("chunk");
//   file -> page: 256 MiB of a file on the clipboard read into the page ("read").
// Rates are MB/s (10^6 bytes per second); a ratio is end-to-end / ceiling.
//   node engine_bench.mjs CEILING_PROGRAM VIEWER CLIPBOARD_HOLDER PORT
import { execFileSync } from "node:child_process";
import { openSync, writeSync, closeSync, readFileSync } from "node:fs";
import { join } from "node:path";

import { Portal, makeCertificate, scenarioToken } from "../../tests/linux/portal/portal.mjs";
import { holdClipboard, makeHome, startViewer } from "../../tests/linux/harness.mjs";

const [ceilingProgram, viewerProgram, holderProgram, port] = process.argv.slice(2);
const mb = (bytes, seconds) => bytes / seconds / 1e6;

const ceiling = JSON.parse(execFileSync(ceilingProgram, { encoding: "utf8" }).trim().split("\n").pop());

const certificate = makeCertificate();
const portal = await new Portal({ port: Number(port), certificate }).start();

// CPU seconds a process has used so far, and the processes it started (the engine's web process).
const cpuSeconds = (pid) => {
  const fields = readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ");
  return (Number(fields[11]) + Number(fields[12])) / 100;
};
const children = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, "utf8").trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
};
const family = (pid) => [pid, ...children(pid).flatMap(family)];
const names = (pid) => readFileSync(`/proc/${pid}/comm`, "utf8").trim();
const cpuByName = (pid) => {
  const usage = {};
  for (const member of family(pid)) {
    try {
      usage[names(member)] = (usage[names(member)] ?? 0) + cpuSeconds(member);
    } catch {}
  }
  return usage;
};

// Peak resident memory of a process, from the kernel's own high-water mark.
const peakKiB = (pid) => Number(/VmHWM:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))[1]);

async function run(scenario, home) {
  const since = portal.reports.length;
  const viewer = startViewer({ home, args: [`tarvelinde-viewer:${scenarioToken(scenario)}`], certificate: certificate.cert,
    program: viewerProgram });
  await portal.waitFor("viewer", { since, timeout: 60000 });
  const before = cpuByName(viewer.child.pid);
  const result = await portal.waitFor(scenario, { since, timeout: 600000 });
  const after = cpuByName(viewer.child.pid);
  const peak = peakKiB(viewer.child.pid);
  await viewer.stop();
  // Share of one core each process was busy for while the bytes travelled.
  const busy = Object.fromEntries(Object.entries(after).map(([name, seconds]) =>
    [name, Number(((seconds - (before[name] ?? 0)) / result.seconds).toFixed(2))]));
  return { ...result, peakKiB: peak, busy };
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
const holder = await holdClipboard(file, { program: holderProgram });
holder.release();
const read = await run("benchread", home);
holder.stop();
await portal.stop();

const sendRate = mb(send.bytes, send.seconds);
const readRate = mb(read.bytes, read.seconds);
const result = {
  ceiling: { pageToNativeMBps: ceiling.inboundMBps, nativeToPageMBps: ceiling.outboundMBps },
  pageToFile: { MBps: Number(sendRate.toFixed(1)), ratioToCeiling: Number((sendRate / ceiling.inboundMBps).toFixed(2)),
    errors: send.errors, viewerPeakMiB: Number((send.peakKiB / 1024).toFixed(1)), coresBusy: send.busy },
  fileToPage: { MBps: Number(readRate.toFixed(1)), ratioToCeiling: Number((readRate / ceiling.outboundMBps).toFixed(2)),
    bytes: read.bytes, viewerPeakMiB: Number((read.peakKiB / 1024).toFixed(1)), coresBusy: read.busy },
};
console.log(JSON.stringify(result, null, 2));
process.exit(0);
