#!/usr/bin/env python3
"""Draws the language picker's icon (a globe on a blue tile, 16 x 16 and 32 x 32, 32-bit with
alpha) and writes it as an icon file: python3 makeicon.py <output.ico>."""
import math
import struct
import sys


def pixel(size, x, y):
    """The colour (b, g, r, a) of one pixel, sampled 4 x 4 times for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    steps = 4
    for sy in range(steps):
        for sx in range(steps):
            u = (x + (sx + 0.5) / steps) / size * 2 - 1  # -1 .. 1
            v = (y + (sy + 0.5) / steps) / size * 2 - 1
            colour = sample(u, v)
            if colour is None:
                continue
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 255
    n = steps * steps
    alpha = acc[3] / n
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(acc[i] / (acc[3] / 255))) for i in range(3)) + (int(round(alpha)),)


def sample(u, v):
    # A tile with rounded corners.
    corner = 0.35
    qx, qy = max(abs(u) - (0.94 - corner), 0), max(abs(v) - (0.94 - corner), 0)
    if math.hypot(qx, qy) > corner:
        return None
    r = math.hypot(u, v)
    globe = 0.68
    line = 0.07
    white = (250, 250, 250)
    if r <= globe:
        # Outline, equator, two parallels, the central meridian and two curved ones.
        if globe - r < line:
            return white
        if abs(v) < line / 2 or abs(abs(v) - 0.34) < line / 2:
            return white
        if abs(u) < line / 2:
            return white
        half = math.sqrt(max(globe * globe - v * v, 0))
        if half > 0 and abs(abs(u) - 0.55 * half) < line / 2:
            return white
        return (200, 120, 40)  # the sea, BGR
    return (150, 80, 20)  # the tile


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(size, x, y)) for x in range(size)))
    xor = b"".join(rows)
    mask_row = ((size + 31) // 32) * 4
    mask = bytes(mask_row * size)  # alpha carries the shape
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main():
    sizes = [16, 32, 48]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(sys.argv[1], "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
