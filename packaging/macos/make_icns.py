#!/usr/bin/env python3
"""Makes the bundle's icon, packaging/macos/viewer.icns, from the drawing of the Linux icon.

Usage: make_icns.py SVG ICNS (needs rsvg-convert). On a Mac, iconutil does the same from an
.iconset folder of these PNGs; here the container is written directly: the magic "icns" and the
file's length, then one element per size, each its four-letter type, its length (with its 8-byte
header) and a PNG of that size.
"""
import os
import struct
import subprocess
import sys
import tempfile

# Element type and edge in pixels; the @2x types carry the double-density image of a size.
ELEMENTS = [
    ("icp4", 16), ("icp5", 32), ("icp6", 64), ("ic07", 128), ("ic08", 256), ("ic09", 512),
    ("ic11", 32), ("ic12", 64), ("ic13", 256), ("ic14", 512), ("ic10", 1024),
]


def render(svg, edge, folder):
    png = os.path.join(folder, f"{edge}.png")
    if not os.path.exists(png):
        subprocess.run(["rsvg-convert", "-w", str(edge), "-h", str(edge), "-o", png, svg], check=True)
    with open(png, "rb") as f:
        return f.read()


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    svg, icns = sys.argv[1:]
    body = b""
    with tempfile.TemporaryDirectory() as folder:
        for kind, edge in ELEMENTS:
            png = render(svg, edge, folder)
            body += kind.encode("ascii") + struct.pack(">I", len(png) + 8) + png
    with open(icns, "wb") as f:
        f.write(b"icns" + struct.pack(">I", len(body) + 8) + body)


if __name__ == "__main__":
    main()
