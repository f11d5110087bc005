// Replies that arrive where the bridge is not.
Object.assign(scenarios, {
  // A clipboard read that its owner holds, then off to the hand-off page, which has no bridge: the
  // read's reply arrives while it is shown. It holds for a while, then goes on to replyAfter.
  async replyHandoff() {
    post({ rid: 900, cmd: "clipboard-read" });
    await report({ kind: "replyHandoff-waiting" });
    location.href = `/viewer/local?t=${"replyAfter_".padEnd(43, "x")}&hold=3000`;
  },

  // The next viewer document: it gets its own replies and no other.
  async replyAfter() {
    const hello = await ask({ cmd: "hello", rid: 5 });
    await sleep(500);
    await report({ kind: "replyAfter", hello, rids: replies.map((reply) => reply.rid) });
  },
});
