#!/usr/bin/env python3
"""Draws the language picker's icon (a globe on a blue tile, 16 x 16, 32 x 32 and 48 x 48, 32-bit
with alpha) and writes it as an icon file: python3 makeicon.py <output.ico>."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from iconfile import write_icon  # noqa: E402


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


if __name__ == "__main__":
    write_icon(sys.argv[1], sample)
