#!/usr/bin/env python3
"""Draws the program icon (a rounded square with a white Z) at the eight sizes
of icon group 101 and writes app_icon.ico with PNG-coded images."""
import struct
import zlib

SIZES = [16, 20, 24, 32, 40, 48, 64, 256]
BACKGROUND = (0x1F, 0x6F, 0xEB)


def inside(x, y):
    # Unit square coordinates; radius 0.22 corners.
    r = 0.22
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    # The Z: top bar, bottom bar, diagonal.
    t = 0.13
    if 0.24 <= x <= 0.76 and (0.22 <= y <= 0.22 + t or 0.78 - t <= y <= 0.78):
        return "z"
    if 0.22 + t <= y <= 0.78 - t:
        # Diagonal from top-right to bottom-left.
        d = (x - 0.24) - (0.78 - y) * (0.52 / 0.56)
        if abs(d) <= t * 0.75:
            return "z"
    return "bg"


def render(size):
    samples = 4
    rows = []
    for py in range(size):
        row = bytearray([0])
        for px in range(size):
            bg = z = 0
            for sy in range(samples):
                for sx in range(samples):
                    hit = inside((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if hit == "bg":
                        bg += 1
                    elif hit == "z":
                        z += 1
            n = samples * samples
            a = (bg + z) / n
            if bg + z == 0:
                row += bytes(4)
                continue
            w = z / (bg + z)
            rgb = [round(c * (1 - w) + 255 * w) for c in BACKGROUND]
            row += bytes(rgb + [round(a * 255)])
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


images = [render(s) for s in SIZES]
header = struct.pack("<HHH", 0, 1, len(images))
offset = 6 + 16 * len(images)
entries = b""
for size, png in zip(SIZES, images):
    dim = 0 if size == 256 else size
    entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(png), offset)
    offset += len(png)
with open("app_icon.ico", "wb") as f:
    f.write(header + entries + b"".join(images))
