// The Linux viewer's two bulk paths end to end in the real engine, against the least work that any
// implementation of the bridge protocol must do there (bench_engine_ceiling), in rounds interleaved
// in one run:
//   page -> file: 256 MiB through the bridge into the session folder ("chunk"), up to the finish's
//     answer (the file on the disk), and its chunks alone;
//   file -> page: 256 MiB of a file on the clipboard read into the page ("read");
// each by the viewer as it is, with other heap bounds for its web process and with none, with the
// guarded reply call, and by the ceiling in the page's own script world (the reference: no
// isolation, the plain-call reply) and in a named one. Then 2 GiB reads by the viewer as it is, with
// the other bounds and with none, by the bench page and by one that keeps a large heap alive, interleaved.
// Every rate counts raw block bytes (65,536 a block) on both sides, in MB/s (10^6 bytes a second);
// a ratio is the median of the per-round ratios, with their range. Peaks are resident memory in MiB:
// the viewer's from its high-water mark, its web process's sampled every 100 ms and from its own
// high-water mark before it ends.
//   node engine_bench.mjs CEILING_PROGRAM VIEWER CLIPBOARD_HOLDER PORT
// TV_BENCH_ROUNDS (default 5) and TV_BENCH_BIG_ROUNDS (default 2) set the number of rounds,
// TV_BENCH_HEAP_BOUNDS the heap bounds on trial beside the viewer's (MiB, comma-separated, default 32,64),
// TV_BENCH_MEMORY_TRIAL adds memory pressure settings on trial (LIMIT_MB:CONSERVATIVE:STRICT:POLL_SECONDS),
// TV_BENCH_GOALS=1 runs the viewer and the ceilings alone (say TV_BENCH_ROUNDS=15: a narrower spread).
import { spawn } from "node:child_process";
import { randomFillSync } from "node:crypto";
import { closeSync, openSync, readFileSync, writeSync } from "node:fs";
import { loadavg } from "node:os";
import { join } from "node:path";

import { Portal, makeCertificate, scenarioToken } from "../../tests/linux/portal/portal.mjs";
import { holdClipboard, makeHome, startViewer, webProcessesOf } from "../../tests/linux/harness.mjs";

const [ceilingProgram, viewerProgram, holderProgram, port] = process.argv.slice(2);
const rounds = Number(process.env.TV_BENCH_ROUNDS ?? 5);
const bigRounds = Number(process.env.TV_BENCH_BIG_ROUNDS ?? 2);
const BLOCK = 65536;
const SMALL = 256 * 1024 * 1024;
const BIG = 2 * 1024 * 1024 * 1024;
const PLAIN_REPLY = "window.__tarvelindeNativeReply(";
const mb = (bytes, seconds) => bytes / seconds / 1e6;
const mib = (kib) => kib / 1024;

const statusKiB = (pid, field) => {
  try {
    return Number(new RegExp(`${field}:\\s+(\\d+)`).exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  } catch {
    return 0;
  }
};
// Peak resident memory of a process and of its web processes while it runs; stop() before it ends.
function watchMemory(pid) {
  let web = 0;
  // Looked for until found, then only read: a walk over /proc at every sample would be work of the
  // benchmark's own on the machine it measures.
  let webProcesses = [];
  const look = (field) => {
    if (webProcesses.length === 0) webProcesses = webProcessesOf(pid);
    for (const member of webProcesses) web = Math.max(web, statusKiB(member, field));
  };
  const timer = setInterval(() => look("VmRSS"), 100);
  let peaks;
  return {
    stop() {
      if (peaks) return peaks;
      clearInterval(timer);
      look("VmHWM");
      peaks = { ownPeakMiB: mib(statusKiB(pid, "VmHWM")), webPeakMiB: mib(web) };
      return peaks;
    },
  };
}

const certificate = makeCertificate();
const portal = await new Portal({ port: Number(port), certificate }).start();

// One viewer run of a bench scenario; env picks a variant of the test build.
async function viewerRun(scenario, home, env = {}) {
  const since = portal.reports.length;
  const viewer = startViewer({ home, args: [`tarvelinde-viewer:${scenarioToken(scenario)}`], certificate: certificate.cert,
    program: viewerProgram, env });
  const memory = watchMemory(viewer.child.pid);
  try {
    await portal.waitFor("viewer", { since, timeout: 60000 });
    const result = await portal.waitFor(scenario, { since, timeout: 600000 });
    if (result.error || result.errors?.length) throw new Error(`${scenario}: ${JSON.stringify(result)}`);
    // A send's rate of its chunks alone as well: the finish waits for the file to reach the disk,
    // which the ceiling has no part of.
    const chunksMBps = result.streamed ? mb(result.bytes, result.streamed) : undefined;
    return { MBps: mb(result.bytes, result.seconds), chunksMBps, seconds: result.seconds, ...memory.stop() };
  } finally {
    memory.stop();
    await viewer.stop();
  }
}

// One run of the ceiling program in a world: both directions, 256 MiB each.
function ceilingRun(world) {
  return new Promise((resolve, reject) => {
    const child = spawn(ceilingProgram, [world, String(SMALL / BLOCK), PLAIN_REPLY], { stdio: ["ignore", "pipe", "inherit"] });
    const memory = watchMemory(child.pid);
    let out = "";
    child.stdout.on("data", (part) => {
      out += part;
      // The program prints when it is done; its web process is still there to be looked at.
      if (out.includes("\n")) memory.stop();
    });
    const timer = setTimeout(() => child.kill("SIGKILL"), 600000);
    child.on("exit", (code) => {
      clearTimeout(timer);
      const peaks = memory.stop();
      if (code !== 0) return reject(new Error(`ceiling ${world}: exit ${code}`));
      const { bytes, page } = JSON.parse(out.trim().split("\n").pop());
      if (page.chars !== (bytes / BLOCK) * 87384) return reject(new Error(`ceiling ${world}: ${page.chars} characters read`));
      resolve({ send: mb(bytes, page.send), read: mb(bytes, page.read), ...peaks });
    });
  });
}

// A file of distinct data in every block: random bytes, each block with its number in front.
function writeDistinctFile(path, size) {
  const fd = openSync(path, "w");
  try {
    const part = Buffer.alloc(1 << 24);
    for (let at = 0; at < size; at += part.length) {
      randomFillSync(part);
      for (let b = 0; b < part.length; b += BLOCK) part.writeUInt32LE((at + b) / BLOCK, b);
      writeSync(fd, part, 0, Math.min(part.length, size - at));
    }
  } finally {
    closeSync(fd);
  }
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const fixed = (value, digits) => Number(value.toFixed(digits));
const summary = (values, digits = 2) =>
  `${fixed(median(values), digits)} (${fixed(Math.min(...values), digits)}–${fixed(Math.max(...values), digits)})`;

const loadBefore = loadavg();
const started = Date.now();

const home = makeHome();
const smallFile = join(home.root, "bench-read.bin");
writeDistinctFile(smallFile, SMALL);
let holder = await holdClipboard(smallFile, { program: holderProgram });
holder.release();

// The engine's heap bound (JSC_gcMaxHeapSize, bytes) that the viewer sets for its web process, and
// the variants on trial beside it: a user's own value wins, and 0 turns the bound off.
// TV_BENCH_HEAP_BOUNDS lists the bounds on trial in MiB (default 32,64).
const heapBounds = (process.env.TV_BENCH_HEAP_BOUNDS ?? "32,64").split(",").map(Number);
const bound = (mebibytes) => ({ JSC_gcMaxHeapSize: String(mebibytes * 1024 * 1024) });
const UNBOUND = bound(0);
const boundVariants = (make) => Object.fromEntries(heapBounds.map((m) => [`bound${m}`, () => make(bound(m))]));
const suffixed = (variants, suffix) => Object.fromEntries(Object.entries(variants).map(([n, v]) => [n + suffix, v]));

// Each round runs every variant once, starting one further along each time.
const variants = {
  viewerSend: () => viewerRun("benchsend", makeHome()),
  viewerRead: () => viewerRun("benchread", home),
  ...suffixed(boundVariants((env) => viewerRun("benchsend", makeHome(), env)), "Send"),
  ...suffixed(boundVariants((env) => viewerRun("benchread", home, env)), "Read"),
  unboundSend: () => viewerRun("benchsend", makeHome(), UNBOUND),
  unboundRead: () => viewerRun("benchread", home, UNBOUND),
  guardedSend: () => viewerRun("benchsend", makeHome(), { TV_BENCH_REPLY: "guarded" }),
  guardedRead: () => viewerRun("benchread", home, { TV_BENCH_REPLY: "guarded" }),
  ceilingDefault: () => ceilingRun("default"),
  ceilingNamed: () => ceilingRun("named"),
};
// TV_BENCH_GOALS=1: the viewer and the two ceilings alone, in as many rounds as asked, for a ratio
// with a narrower spread; no heap bounds, reply forms or 2 GiB reads.
const goalsOnly = process.env.TV_BENCH_GOALS === "1";
const goalVariants = ["viewerSend", "viewerRead", "ceilingDefault", "ceilingNamed"];
const names = Object.keys(variants).filter((name) => !goalsOnly || goalVariants.includes(name));
const results = [];
for (let round = 0; round < rounds; round++) {
  const result = {};
  for (let i = 0; i < names.length; i++) {
    const name = names[(i + round) % names.length];
    result[name] = await variants[name]();
  }
  results.push(result);
}
holder.stop();

const bigFile = join(home.root, "bench-read-2g.bin");
if (!goalsOnly) {
  writeDistinctFile(bigFile, BIG);
  holder = await holdClipboard(bigFile, { program: holderProgram });
  holder.release();
}
// The viewer as it is, with the heap bounds on trial, and without a bound; each
// by the bench page and by a page that keeps a large heap alive (heap*, *Heap). The memory pressure settings of
// TV_BENCH_MEMORY_TRIAL join them when it is set.
const trial = process.env.TV_BENCH_MEMORY_TRIAL;
const bigVariants = {
  viewer: () => viewerRun("benchread", home),
  ...boundVariants((env) => viewerRun("benchread", home, env)),
  unbound: () => viewerRun("benchread", home, UNBOUND),
  heapViewer: () => viewerRun("benchheap", home),
  ...suffixed(boundVariants((env) => viewerRun("benchheap", home, env)), "Heap"),
  heapUnbound: () => viewerRun("benchheap", home, UNBOUND),
  ...(trial ? { trial: () => viewerRun("benchread", home, { TV_BENCH_WEB_MEMORY: trial }) } : {}),
};
const bigNames = Object.keys(bigVariants);
const big = [];
for (let round = 0; round < (goalsOnly ? 0 : bigRounds); round++) {
  const result = {};
  for (let i = 0; i < bigNames.length; i++) {
    const name = bigNames[(i + round) % bigNames.length];
    result[name] = await bigVariants[name]();
  }
  big.push(result);
}
if (!goalsOnly) holder.stop();
await portal.stop();

const loadAfter = loadavg();
const of = (name, field) => results.map((r) => r[name][field]);
const ratios = (top, topField, bottom, bottomField) => results.map((r) => r[top][topField] / r[bottom][bottomField]);
const against = (send, read, bottom) =>
  `page -> file ${summary(ratios(send, "MBps", bottom, "send"))}   file -> page ${summary(ratios(read, "MBps", bottom, "read"))}`;
const lines = [
  `Rates in MB/s (10^6 raw block bytes a second; 65,536 bytes a block on both sides); ` +
    `median (range) of ${rounds} interleaved rounds of 256 MiB each way.`,
  `Ceiling: the protocol's least work in the engine, nothing of ours; a ratio of 1 is the viewer at that floor.`,
  `The reference is the ceiling in the page's default world with the plain-call reply: no isolation at all.`,
  "",
  "1. The viewer against the ceilings",
  `   page -> file  viewer ${summary(of("viewerSend", "MBps"), 1)}  ceiling default ${summary(of("ceilingDefault", "send"), 1)}` +
    `  ceiling named ${summary(of("ceilingNamed", "send"), 1)}`,
  `   file -> page  viewer ${summary(of("viewerRead", "MBps"), 1)}  ceiling default ${summary(of("ceilingDefault", "read"), 1)}` +
    `  ceiling named ${summary(of("ceilingNamed", "read"), 1)}`,
  `   page -> file, the chunks alone (before the finish, which waits for the disk): viewer ` +
    `${summary(of("viewerSend", "chunksMBps"), 1)}, / default-world ceiling ` +
    `${summary(ratios("viewerSend", "chunksMBps", "ceilingDefault", "send"))}`,
  `   viewer / default-world ceiling (plain call): ${against("viewerSend", "viewerRead", "ceilingDefault")}`,
  `   viewer / named-world ceiling:                ${against("viewerSend", "viewerRead", "ceilingNamed")}`,
  `   named world / default world (the named world's cost): page -> native ` +
    `${summary(ratios("ceilingNamed", "send", "ceilingDefault", "send"))}` +
    `   native -> page ${summary(ratios("ceilingNamed", "read", "ceilingDefault", "read"))}`,
  `   peak MiB, viewer process: send ${summary(of("viewerSend", "ownPeakMiB"), 0)}  read ${summary(of("viewerRead", "ownPeakMiB"), 0)}`,
  `   peak MiB, its WebKitWebProcess: send ${summary(of("viewerSend", "webPeakMiB"), 0)}` +
    `  read ${summary(of("viewerRead", "webPeakMiB"), 0)}`,
  `   peak MiB, the ceiling's WebKitWebProcess (both ways): default ${summary(of("ceilingDefault", "webPeakMiB"), 0)}` +
    `  named ${summary(of("ceilingNamed", "webPeakMiB"), 0)}`,
  "",
];
const details = goalsOnly ? [] : [
  `2. The web process's heap bound (JSC_gcMaxHeapSize): the viewer as it is against ${heapBounds.join(", ")} MiB and no bound`,
  ...[...heapBounds.map((m) => [`bound${m}`, `${m} MiB`]), ["unbound", "none"]].map(([name, label]) =>
    `   ${label.padEnd(6)}: page -> file ${summary(of(`${name}Send`, "MBps"), 1)}  file -> page ${summary(of(`${name}Read`, "MBps"), 1)}` +
    `  web peak send ${summary(of(`${name}Send`, "webPeakMiB"), 0)} read ${summary(of(`${name}Read`, "webPeakMiB"), 0)} MiB`),
  ...heapBounds.map((m) =>
    `   ${`${m} MiB`.padEnd(6)} / default-world ceiling: ${against(`bound${m}Send`, `bound${m}Read`, "ceilingDefault")}`),
  `   none   / default-world ceiling: ${against("unboundSend", "unboundRead", "ceilingDefault")}`,
  `   viewer / none: page -> file ${summary(ratios("viewerSend", "MBps", "unboundSend", "MBps"))}` +
    `   file -> page ${summary(ratios("viewerRead", "MBps", "unboundRead", "MBps"))}`,
  "",
  "3. The plain reply call against the guarded one (the viewer with TV_BENCH_REPLY=guarded)",
  `   guarded: page -> file ${summary(of("guardedSend", "MBps"), 1)}  file -> page ${summary(of("guardedRead", "MBps"), 1)}`,
  `   plain / guarded: file -> page ${summary(ratios("viewerRead", "MBps", "guardedRead", "MBps"))}` +
    `   page -> file ${summary(ratios("viewerSend", "MBps", "guardedSend", "MBps"))}`,
  "",
  `4. The web process's memory during a 2 GiB read, ${bigRounds} interleaved rounds: the viewer as it is, ` +
    `${heapBounds.join(", ")} MiB, no bound; heap*, *Heap: the same by a page that keeps 3 million objects alive` +
    (trial ? `; trial: memory pressure settings ${trial} (limit MB, conservative and strict fractions, poll seconds)` : ""),
  ...bigNames.map((name) => `   ${name.padEnd(13)} ${summary(big.map((r) => r[name].MBps), 1)} MB/s, web process peak ` +
    `${summary(big.map((r) => r[name].webPeakMiB), 0)} MiB, viewer peak ${summary(big.map((r) => r[name].ownPeakMiB), 0)} MiB`),
  `   rate viewer / no bound: ${summary(big.map((r) => r.viewer.MBps / r.unbound.MBps))}` +
    `   with the large heap: ${summary(big.map((r) => r.heapViewer.MBps / r.heapUnbound.MBps))}`,
  "",
];
const ending = [
  `Load average (1 min) before ${loadBefore[0].toFixed(1)}, after ${loadAfter[0].toFixed(1)}; ` +
    `${((Date.now() - started) / 60000).toFixed(1)} min.`,
];
console.log([...lines, ...details, ...ending].join("\n"));
process.exit(0);
