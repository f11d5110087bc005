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
