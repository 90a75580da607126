"""Writes a drawn icon as an icon file: 32-bit pictures with alpha, each pixel sampled 4 x 4 times
for smooth edges. The drawing is a function sample(u, v) -> (b, g, r) or None (transparent), with
u and v from -1 to 1 across the picture."""
import struct


def pixel(sample, size, x, y):
    """The colour (b, g, r, a) of one pixel."""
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


def image(sample, size):
    rows = []
    for y in range(size - 1, -1, -1):  # bottom-up
        rows.append(b"".join(struct.pack("BBBB", *pixel(sample, size, x, y)) for x in range(size)))
    xor = b"".join(rows)
    mask = bytes(((size + 31) // 32) * 4 * size)  # the alpha carries the shape
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def write_icon(path, sample, sizes=(16, 32, 48)):
    images = [image(sample, s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)
