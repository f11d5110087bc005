// The portal stand-in's certificate is what Apple's TLS checks accept of a server that a test CA
// signed: a leaf for the loopback names with the server purpose and key usage, valid for less than
// 825 days, that verifies against the CA and not on its own. Checked with openssl.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, test } from "node:test";

import { makeCertificate } from "../linux/portal/portal.mjs";

const folder = mkdtempSync(join(tmpdir(), "tv-certificate-"));
after(() => rmSync(folder, { recursive: true, force: true }));
const certificate = makeCertificate(folder);
const openssl = (...args) => execFileSync("openssl", args, { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
const verifies = (...args) => {
  try {
    openssl("verify", ...args);
    return true;
  } catch {
    return false;
  }
};
const text = (file) => openssl("x509", "-in", file, "-noout", "-text");

test("the leaf is a server's certificate, not a CA", () => {
  const leaf = text(certificate.cert);
  assert.match(leaf, /Basic Constraints: critical\s+CA:FALSE/);
  assert.match(leaf, /Key Usage: critical\s+Digital Signature, Key Encipherment\n/);
  assert.match(leaf, /Extended Key Usage:\s*\n\s+TLS Web Server Authentication\n/);
  assert.match(leaf, /Subject Alternative Name:\s*\n\s+IP Address:127\.0\.0\.1, IP Address:0:0:0:0:0:0:0:1, DNS:localhost\n/);
});

test("both are valid for less than 825 days", () => {
  for (const file of [certificate.cert, certificate.ca]) {
    const dates = openssl("x509", "-in", file, "-noout", "-startdate", "-enddate");
    const [start, end] = [/notBefore=(.*)/, /notAfter=(.*)/].map((pattern) => Date.parse(pattern.exec(dates)[1]));
    const days = (end - start) / 86400000;
    assert.ok(days > 0 && days < 825, `${file}: ${days} days`);
  }
});

test("the leaf verifies against the test CA for its names, and not without it", () => {
  assert.ok(verifies("-CAfile", certificate.ca, "-purpose", "sslserver", "-verify_ip", "127.0.0.1", certificate.cert));
  assert.ok(verifies("-CAfile", certificate.ca, "-purpose", "sslserver", "-verify_hostname", "localhost", certificate.cert));
  assert.ok(!verifies("-CAfile", certificate.ca, "-verify_hostname", "portal.example.com", certificate.cert));
  assert.ok(!verifies("-CAfile", certificate.cert, certificate.cert), "the leaf is no anchor of its own");
  assert.match(text(certificate.ca), /Basic Constraints: critical\s+CA:TRUE, pathlen:0/);
});
