#!/usr/bin/env python3
"""Draws the character host's icon (a white speech balloon on a rose tile, 16 x 16, 32 x 32 and
48 x 48, 32-bit with alpha) and writes it as an icon file: python3 makeicon.py <output.ico>."""
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
from iconfile import write_icon  # noqa: E402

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


if __name__ == "__main__":
    write_icon(sys.argv[1], sample)
