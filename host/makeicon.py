#!/usr/bin/env python3
"""Draws the character host's icon (a white speech balloon on a rose tile, 16 x 16, 32 x 32 and
48 x 48, 32-bit with alpha) and writes it as an icon file: python3 makeicon.py <output.ico>."""
import math
import struct
import sys

# Colours as (blue, green, red): the tile, the balloon, the dots of talk inside it.
TILE = (140, 90, 230)
BALLOON = (250, 250, 250)
DOTS = (120, 60, 170)


def sample(u, v):
    """The colour at (u, v), both from -1 to 1, or None outside the tile."""
    corner = 0.35
    qx, qy = max(abs(u) - (0.94 - corner), 0), max(abs(v) - (0.94 - corner), 0)
    if math.hypot(qx, qy) > corner:
        return None
    # The balloon: an ellipse a little above the middle, with a tail down to the left.
    cx, cy, rx, ry = 0.0, -0.12, 0.70, 0.50
    inside = ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1
    tail = 0.25 <= v <= 0.72 and -0.45 <= u <= -0.05 and (u + 0.45) <= (0.72 - v) * 0.9
    if inside or tail:
        for dx in (-0.34, 0.0, 0.34):
            if math.hypot(u - dx, v - cy) <= 0.11:
                return DOTS
        return BALLOON
    return TILE


def pixel(size, x, y):
    """The colour (b, g, r, a) of one pixel, sampled 4 x 4 times for smooth edges."""
    acc = [0.0, 0.0, 0.0, 0.0]
    steps = 4
    for sy in range(steps):
        for sx in range(steps):
            u = (x + (sx + 0.5) / steps) / size * 2 - 1
            v = (y + (sy + 0.5) / steps) / size * 2 - 1
            colour = sample(u, v)
            if colour is None:
                continue
            for i in range(3):
                acc[i] += colour[i]
            acc[3] += 255
    alpha = acc[3] / (steps * steps)
    if alpha == 0:
        return (0, 0, 0, 0)
    return tuple(int(round(acc[i] / (acc[3] / 255))) for i in range(3)) + (int(round(alpha)),)


def image(size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(size, x, y)) for x in range(size)))
    xor = b"".join(rows)
    mask = bytes(((size + 31) // 32) * 4 * size)  # the alpha carries the shape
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
