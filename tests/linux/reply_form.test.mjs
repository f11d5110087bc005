// Replies in the real engine where the top document has no bridge: the viewer evaluates them as
// plain calls in the bridge's world, where a do-nothing function stands in for the bridge's.
import assert from "node:assert/strict";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";

import { holdClipboard, makeHome, startViewer } from "./harness.mjs";
import { link, useStandIn } from "./stand_in.mjs";

const { portal, certificate } = useStandIn();

describe("replies", () => {
  // The viewer drops replies for a document that has gone, so that one reaches the hand-off page
  // only in the moment before the viewer learns of the new document. The probe of a test build
  // evaluates a reply in every document the moment it commits, as every reply is evaluated.
  test("a reply evaluated in the hand-off page, which has no bridge, does nothing there", async () => {
    const since = portal.reports.length;
    const viewer = startViewer({ home: makeHome(), args: [link("hello")], certificate: certificate.cert,
      env: { TV_TEST_REPLY_PROBE: "1" } });
    try {
      const local = await portal.waitFor("local", { since });
      assert.deepEqual([local.viewer, local.reply, local.webkit], ["undefined", "undefined", "undefined"],
        "the reply left no global in the page's world");
      const hello = await portal.waitFor("hello", { since });
      assert.deepEqual(hello.reply, { target: "tarvelinde-viewer", rid: 5 });
      const probed = viewer.stderr.split("\n").filter((line) => line.startsWith("Antwortprobe: "));
      assert.ok(probed.some((line) => line.includes("/viewer/local?t=hello_")), `probed: ${probed}`);
      assert.ok(probed.some((line) => line.includes("/viewer?t=hello_")), `probed: ${probed}`);
      assert.doesNotMatch(viewer.stderr, /^Antwort nicht ausgewertet/m);
      assert.deepEqual(portal.reports.slice(since).filter((r) => r.kind === "page-error"), []);
    } finally {
      await viewer.stop();
    }
  });

  test("a reply that arrives while the hand-off page is shown does nothing there and reaches no later page", async () => {
    const home = makeHome();
    const file = join(home.root, "gehalten.txt");
    writeFileSync(file, "gehalten\n");
    // The viewer's own look at the clipboard when it starts is answered; the page's is held.
    const holder = await holdClipboard(file, { answered: 1 });
    const since = portal.reports.length;
    const viewer = startViewer({ home, args: [link("replyHandoff")],
      certificate: certificate.cert });
    try {
      await portal.waitFor("replyHandoff-waiting", { since });
      const away = portal.reports.length;
      const local = await portal.waitFor("local", { since: away });
      assert.deepEqual([local.viewer, local.reply, local.webkit], ["undefined", "undefined", "undefined"]);
      holder.release();
      const held = await portal.waitFor("local-held", { since: away });
      assert.deepEqual([held.viewer, held.reply, held.webkit], ["undefined", "undefined", "undefined"],
        "the reply left no global in the page's world");
      assert.deepEqual(held.errors, [], "no error reached the page");
      const next = await portal.waitFor("replyAfter", { since: away });
      assert.deepEqual(next.hello, { target: "tarvelinde-viewer", rid: 5 });
      // The worker answers in order, so the hello's reply came after the held read's, which no page saw.
      assert.deepEqual(next.rids, [5], "the held read's reply did not wait for a page with a bridge");
      assert.deepEqual(portal.reports.slice(since).filter((r) => r.kind === "page-error"), []);
      assert.equal(viewer.child.exitCode, null, "the viewer still runs");
    } finally {
      holder.stop();
      await viewer.stop();
    }
  });
});
