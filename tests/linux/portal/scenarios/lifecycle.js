// Scenarios of the viewer's lifecycle: reloads, a web content process that dies, and closing with
// requests still on their way.

// Reads of 64 KiB blocks of the offered file with rids 1..count, none awaited.
const postReads = (offer, count) => {
  for (let rid = 1; rid <= count; rid++) {
    post({ rid, cmd: "read", id: offer.id, offset: (rid * 65536) % Math.max(offer.size, 1), length: 65536 });
  }
};

Object.assign(scenarios, {
  // The first document holds the worker in a clipboard read, queues 200 reads behind it and reloads;
  // the second asks hello with rid 1 and reports every reply it got.
  async lifereload() {
    if (sessionStorage.getItem("lifereload") === null) {
      sessionStorage.setItem("lifereload", "reloaded");
      const read = await ask({ cmd: "clipboard-read" });
      const offer = read.files?.[0];
      if (!offer) return report({ kind: "lifereload-queued", error: read.error ?? "no file" });
      post({ rid: 999, cmd: "clipboard-read" });
      await sleep(300);
      postReads(offer, 200);
      await report({ kind: "lifereload-queued", offer });
      location.reload();
      return;
    }
    await report({ kind: "lifereload-second" });
    const own = await ask({ cmd: "hello", rid: 1 });
    await sleep(2000);
    await report({ kind: "lifereload", own, replies: replies.map((r) => ({ rid: r.rid, cmd: Object.keys(r) })) });
  },

  // A received file, then a transfer that runs until the page goes.
  async lifecrash() {
    const hello = await ask({ cmd: "hello" });
    const id = 1 + Math.floor(Math.random() * 1e6);
    const errors = await send(id, "vorher.txt", new TextEncoder().encode("vorher\n"));
    await report({ kind: "lifecrash-held", hello, id, errors });
    const block = base64(bytesOf(65536, 3));
    await ask({ cmd: "begin", id: id + 1, name: "unterwegs.bin", size: 4096 * 65536 });
    for (let i = 0; i < 4096; i++) {
      await ask({ cmd: "chunk", id: id + 1, offset: i * 65536, data: block });
      if (i === 8) await report({ kind: "lifecrash-sending", id: id + 1 });
    }
  },

  // 200 reads on their way, then close().
  async lifeclose() {
    const read = await ask({ cmd: "clipboard-read" });
    const offer = read.files?.[0];
    if (!offer) return report({ kind: "lifeclose-ready", error: read.error ?? "no file" });
    for (let round = 0; round < 3; round++) postReads(offer, 200);
    await report({ kind: "lifeclose-ready" });
    tarvelindeLocalViewer.close();
  },

  // A received file, so that the session folder has something to lose.
  async lifesignal() {
    const errors = await send(4, "Signal.txt", new TextEncoder().encode("Signal\n"));
    await report({ kind: "lifesignal-ready", errors });
  },
});
