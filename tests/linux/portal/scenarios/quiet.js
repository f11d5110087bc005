// Exchanges of the quiet-page rows: a page that says nothing for a while, and a page that sends its
// top document to a foreign address.
Object.assign(scenarios, {
  // The engine tidies up after a stretch without script traffic; the viewer must live through it.
  async quietPause() {
    const first = await ask({ cmd: "hello", rid: 1 });
    await report({ kind: "quiet-first", reply: first });
    await sleep(30000);
    const second = await ask({ cmd: "hello", rid: 2 });
    log("nach der Pause beantwortet");
    await report({ kind: "quiet-second", reply: second });
  },

  async quietForeign() {
    const other = location.origin.replace("127.0.0.1", "localhost");
    location.href = `${other}/foreign?quiet`;
    await sleep(1500);
    await report({ kind: "quiet-foreign", href: location.href });
  },
});
