// Images both ways: the clipboard's image read as the one file it is offered as, and a picture the
// page drew, received and put on the clipboard. Under Wayland the compositor takes a selection only
// with a recent input event of ours, so the wl… form writes once a key or a click came in, which it
// waits for after the window has the keyboard.
const inputInPage = () => new Promise((resolve) => {
  addEventListener("pointerdown", resolve, { once: true });
  addEventListener("keydown", resolve, { once: true });
});
const pageFocused = async () => {
  while (!document.hasFocus()) await sleep(100);
};

// A PNG of a picture whose pixels all differ from their neighbours, opaque throughout.
const drawnPng = async (width, height) => {
  const canvas = document.createElement("canvas");
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext("2d");
  const pixels = context.createImageData(width, height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = (y * width + x) * 4;
      pixels.data.set([(x * 37 + y * 11) & 0xff, (y * 53 + 7) & 0xff, ((x ^ y) * 29) & 0xff, 255], at);
    }
  }
  context.putImageData(pixels, 0, 0);
  const blob = await new Promise((resolve) => canvas.toBlob(resolve, "image/png"));
  return new Uint8Array(await blob.arrayBuffer());
};

const readImage = async (kind) => {
  const read = await ask({ cmd: "clipboard-read" });
  const offer = read.files?.length === 1 ? read.files[0] : undefined;
  const fetched = offer ? await fetchOffer(offer) : {};
  await report({ kind, read, error: fetched.error, png: fetched.bytes && base64(fetched.bytes) });
};

const receivePicture = async () => {
  const png = await drawnPng(48, 32);
  return { errors: await send(1, "Bildschirmfoto.png", png), png: base64(png) };
};

Object.assign(scenarios, {
  async imageread() {
    await readImage("imageread");
  },

  async picturewrite() {
    const received = await receivePicture();
    const written = await ask({ cmd: "clipboard-write", ids: [1] });
    await report({ kind: "picturewrite", ...received, written });
  },

  async wlpicturewrite() {
    const received = await receivePicture();
    const input = inputInPage();
    await pageFocused();
    await report({ kind: "wlpicturewrite-ready", ...received });
    await input;
    const written = await ask({ cmd: "clipboard-write", ids: [1] });
    await report({ kind: "wlpicturewrite", written });
  },
});
