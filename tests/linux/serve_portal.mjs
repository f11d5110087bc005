// Runs the portal stand-in until it is stopped: `node serve_portal.mjs PORT CERT_FOLDER`. Prints
// each report as one JSON line, so that a script can follow the page.
import { Portal, makeCertificate } from "./portal/portal.mjs";

const [port, folder] = process.argv.slice(2);
const portal = await new Portal({ port: Number(port), certificate: makeCertificate(folder) }).start();
portal.on("report", (report) => console.log(JSON.stringify(report)));
console.log(JSON.stringify({ kind: "listening", origin: portal.origin }));
for (const signal of ["SIGINT", "SIGTERM"]) process.on(signal, () => portal.stop().then(() => process.exit(0)));
