#!/usr/bin/env python3
"""Makes the generated files of the default character package "ghost\\tovani" and of the default
balloon: every picture (drawn here from simple shapes), the shell's surface description files
(their areas follow the drawing) and the dictionary in code page 932 (kept as UTF-8 in the
repository, like every text file of the package).

    make_package.py <package source folder> <program folder>

Only the standard library is used, and nothing depends on the time or the machine: every run
writes the same bytes. Pixel (0,0) of every picture is the key colour, which the figures never
use, so the host cuts the window shapes along the figures.
"""
import math
import os
import struct
import sys
import zlib

KEY = (255, 0, 255)


# ---------------------------------------------------------------------------------------------
# A small canvas with filled shapes. Shapes have hard edges: no blended pixel can come near the
# key colour, so the shape cut from the picture is exactly the figure.

class Canvas:
    def __init__(self, width, height, background=KEY):
        self.w = width
        self.h = height
        self.px = [[background] * width for _ in range(height)]

    def put(self, x, y, colour):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = colour

    def fill(self, inside, box, colour, clip=None):
        x0, y0, x1, y1 = box
        if clip:
            x0, y0 = max(x0, clip[0]), max(y0, clip[1])
            x1, y1 = min(x1, clip[2]), min(y1, clip[3])
        for y in range(max(0, int(y0)), min(self.h, int(math.ceil(y1)) + 1)):
            row = self.px[y]
            for x in range(max(0, int(x0)), min(self.w, int(math.ceil(x1)) + 1)):
                if inside(x + 0.5, y + 0.5):
                    row[x] = colour

    def ellipse(self, cx, cy, rx, ry, colour, clip=None):
        def inside(x, y):
            return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0
        self.fill(inside, (cx - rx, cy - ry, cx + rx, cy + ry), colour, clip)

    def rect(self, x0, y0, x1, y1, colour):
        self.fill(lambda x, y: True, (x0, y0, x1 - 1, y1 - 1), colour)

    def round_rect(self, x0, y0, x1, y1, r, colour):
        def inside(x, y):
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and x0 <= x <= x1 and y0 <= y <= y1
        self.fill(inside, (x0, y0, x1, y1), colour)

    def polygon(self, points, colour):
        xs = [p[0] for p in points]
        ys = [p[1] for p in points]

        def inside(x, y):
            hit = False
            j = len(points) - 1
            for i in range(len(points)):
                xi, yi = points[i]
                xj, yj = points[j]
                if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self.fill(inside, (min(xs), min(ys), max(xs), max(ys)), colour)

    def line(self, points, width, colour):
        """A polyline of the given thickness with round ends."""
        r = width / 2.0
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            def inside(x, y, ax=ax, ay=ay, bx=bx, by=by):
                dx, dy = bx - ax, by - ay
                length = dx * dx + dy * dy
                t = 0.0 if length == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / length))
                px, py = ax + t * dx, ay + t * dy
                return (x - px) ** 2 + (y - py) ** 2 <= r * r
            self.fill(inside, (min(ax, bx) - r, min(ay, by) - r, max(ax, bx) + r, max(ay, by) + r), colour)

    def curve(self, x0, x1, y, bend, width, colour, steps=12):
        """A parabola from (x0, y) to (x1, y) whose middle lies `bend` lower (negative: higher)."""
        points = []
        for i in range(steps + 1):
            t = i / steps
            points.append((x0 + (x1 - x0) * t, y + bend * 4 * t * (1 - t)))
        self.line(points, width, colour)

    def png(self):
        raw = bytearray()
        for row in self.px:
            raw.append(0)
            for r, g, b in row:
                raw += bytes((r, g, b))

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
        header = struct.pack(">IIBBBBB", self.w, self.h, 8, 2, 0, 0, 0)
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
                + chunk(b"IEND", b""))


# ---------------------------------------------------------------------------------------------
# The first character: a girl with long brown hair, a red ribbon and a teal dress.

SKIN = (255, 226, 204)
SKIN_SHADE = (240, 200, 180)
HAIR = (122, 78, 52)
HAIR_LIGHT = (150, 100, 68)
DRESS = (86, 160, 168)
DRESS_DARK = (62, 126, 134)
COLLAR = (250, 250, 246)
RIBBON = (220, 60, 72)
EYE = (52, 40, 58)
EYE_LIGHT = (255, 255, 255)
MOUTH = (190, 72, 80)
CHEEK = (255, 170, 170)
SHOE = (92, 60, 48)
LINE = (70, 52, 50)
SWEAT = (120, 190, 240)

GIRL_W, GIRL_H = 180, 330
EYE_L, EYE_R, EYE_Y = 71, 109, 104
MOUTH_Y = 128

# Collision areas of the first character, in picture pixels: left, top, right, bottom, name.
GIRL_AREAS = [
    (38, 22, 142, 76, "Head"),
    (44, 78, 136, 146, "Face"),
    (50, 160, 130, 220, "Bust"),
]


def girl_body():
    c = Canvas(GIRL_W, GIRL_H)
    # Hair behind: a round back and long straight locks.
    c.ellipse(90, 92, 64, 68, HAIR)
    c.round_rect(28, 92, 152, 206, 24, HAIR)
    # Legs and shoes.
    c.rect(70, 280, 82, 316, SKIN)
    c.rect(98, 280, 110, 316, SKIN)
    c.ellipse(74, 318, 13, 8, SHOE)
    c.ellipse(106, 318, 13, 8, SHOE)
    # Arms, then the dress over them.
    c.polygon([(56, 160), (40, 236), (52, 240), (68, 170)], DRESS_DARK)
    c.polygon([(124, 160), (140, 236), (128, 240), (112, 170)], DRESS_DARK)
    c.ellipse(45, 242, 9, 9, SKIN)
    c.ellipse(135, 242, 9, 9, SKIN)
    c.rect(82, 140, 98, 158, SKIN)
    c.polygon([(62, 156), (118, 156), (150, 288), (30, 288)], DRESS)
    c.polygon([(62, 156), (118, 156), (112, 170), (68, 170)], DRESS)
    c.rect(30, 282, 151, 290, DRESS_DARK)
    # Collar and a small bow.
    c.polygon([(70, 156), (90, 156), (84, 178)], COLLAR)
    c.polygon([(90, 156), (110, 156), (96, 178)], COLLAR)
    c.polygon([(80, 172), (90, 178), (80, 184)], RIBBON)
    c.polygon([(100, 172), (90, 178), (100, 184)], RIBBON)
    c.ellipse(90, 178, 3, 3, RIBBON)
    # Face.
    c.ellipse(90, 98, 50, 52, SKIN)
    c.ellipse(40, 104, 5, 9, SKIN_SHADE)
    c.ellipse(140, 104, 5, 9, SKIN_SHADE)
    # Fringe over the forehead, with a parting.
    c.ellipse(90, 62, 56, 34, HAIR, clip=(0, 0, GIRL_W, 80))
    c.polygon([(40, 70), (60, 70), (44, 98)], HAIR)
    c.polygon([(140, 70), (120, 70), (136, 98)], HAIR)
    c.polygon([(84, 60), (96, 60), (90, 84)], HAIR)
    c.ellipse(72, 46, 16, 6, HAIR_LIGHT)
    # Ribbon on the right side of the head.
    c.polygon([(128, 34), (150, 18), (152, 46)], RIBBON)
    c.polygon([(128, 34), (110, 14), (112, 42)], RIBBON)
    c.ellipse(128, 34, 6, 6, RIBBON)
    return c


def open_eyes(c, rx=6, ry=9):
    for x in (EYE_L, EYE_R):
        c.ellipse(x, EYE_Y, rx, ry, EYE)
        c.ellipse(x + 2, EYE_Y - 3, 2, 2, EYE_LIGHT)


def closed_eyes(c, bend=3):
    for x in (EYE_L, EYE_R):
        c.curve(x - 7, x + 7, EYE_Y, bend, 3, EYE)


def girl_surface(n):
    c = girl_body()
    if n == 0:      # normal
        open_eyes(c)
        c.curve(82, 98, MOUTH_Y, 4, 3, MOUTH)
    elif n == 1:    # blush
        open_eyes(c)
        c.ellipse(60, 120, 9, 5, CHEEK)
        c.ellipse(120, 120, 9, 5, CHEEK)
        c.curve(84, 96, MOUTH_Y, 3, 3, MOUTH)
    elif n == 2:    # surprise
        open_eyes(c, 7, 11)
        c.ellipse(90, MOUTH_Y + 2, 5, 7, MOUTH)
    elif n == 3:    # anxious
        open_eyes(c)
        c.line([(62, 88), (78, 84)], 3, HAIR)
        c.line([(102, 84), (118, 88)], 3, HAIR)
        c.line([(80, 130), (85, 127), (90, 130), (95, 127), (100, 130)], 3, MOUTH)
    elif n == 4:    # down
        for x in (EYE_L, EYE_R):
            c.line([(x - 7, EYE_Y + 2), (x + 7, EYE_Y + 2)], 3, EYE)
        c.line([(83, MOUTH_Y + 2), (97, MOUTH_Y + 2)], 3, MOUTH)
        c.polygon([(128, 74), (123, 88), (133, 88)], SWEAT)
        c.ellipse(128, 89, 5, 5, SWEAT)
    elif n == 5:    # smile
        closed_eyes(c, -5)
        c.ellipse(60, 120, 8, 4, CHEEK)
        c.ellipse(120, 120, 8, 4, CHEEK)
        c.ellipse(90, MOUTH_Y, 9, 7, MOUTH, clip=(0, MOUTH_Y, GIRL_W, GIRL_H))
    elif n == 6:    # calm
        closed_eyes(c, 4)
        c.curve(83, 97, MOUTH_Y, 3, 3, MOUTH)
    elif n == 7:    # angry
        open_eyes(c)
        c.line([(62, 84), (80, 90)], 3, HAIR)
        c.line([(100, 90), (118, 84)], 3, HAIR)
        c.curve(82, 98, MOUTH_Y + 3, -4, 3, MOUTH)
        c.line([(126, 70), (134, 78)], 2, RIBBON)
        c.line([(134, 70), (126, 78)], 2, RIBBON)
    elif n == 8:    # sneer
        c.ellipse(EYE_L, EYE_Y, 6, 9, EYE)
        c.ellipse(EYE_L + 2, EYE_Y - 3, 2, 2, EYE_LIGHT)
        c.line([(EYE_R - 7, EYE_Y), (EYE_R + 7, EYE_Y - 2)], 3, EYE)
        c.line([(82, MOUTH_Y + 1), (92, MOUTH_Y + 1), (99, MOUTH_Y - 3)], 3, MOUTH)
    return c


# The blink: closed eyes on a patch of skin, laid over surface 0 at BLINK_AT.
BLINK_AT = (58, 92)


def blink_patch():
    c = Canvas(66, 24, SKIN)
    c.put(0, 0, KEY)
    for x in (EYE_L, EYE_R):
        x -= BLINK_AT[0]
        c.curve(x - 7, x + 7, EYE_Y - BLINK_AT[1], 3, 3, EYE)
    return c


# ---------------------------------------------------------------------------------------------
# The second character: a small round yellow creature with pointed ears.

FUR = (250, 214, 112)
FUR_DARK = (222, 170, 80)
EAR_IN = (250, 168, 150)
NOTE = (96, 120, 200)

PIP_W, PIP_H = 120, 112
PIP_AREAS = [
    (22, 12, 98, 46, "Head"),
    (24, 46, 96, 82, "Face"),
    (26, 82, 94, 108, "Bust"),
]


def pip_surface(n):
    c = Canvas(PIP_W, PIP_H)
    c.polygon([(24, 44), (22, 6), (50, 28)], FUR_DARK)
    c.polygon([(96, 44), (98, 6), (70, 28)], FUR_DARK)
    c.polygon([(28, 38), (27, 14), (44, 30)], EAR_IN)
    c.polygon([(92, 38), (93, 14), (76, 30)], EAR_IN)
    c.ellipse(60, 66, 40, 40, FUR)
    c.ellipse(60, 86, 24, 18, (255, 238, 190))
    c.ellipse(26, 100, 10, 7, FUR_DARK)
    c.ellipse(94, 100, 10, 7, FUR_DARK)
    c.ellipse(36, 70, 7, 4, CHEEK)
    c.ellipse(84, 70, 7, 4, CHEEK)
    if n == 11:     # eyes closed, content
        c.curve(40, 52, 58, -4, 3, EYE)
        c.curve(68, 80, 58, -4, 3, EYE)
        c.curve(54, 66, 72, 3, 2, MOUTH)
    else:
        for x in (46, 74):
            c.ellipse(x, 58, 5, 6, EYE)
            c.ellipse(x + 2, 56, 1.5, 1.5, EYE_LIGHT)
        if n == 19:     # singing
            c.ellipse(60, 74, 5, 5, MOUTH)
            c.ellipse(104, 28, 4, 3, NOTE)
            c.line([(107, 28), (107, 12), (113, 16)], 2, NOTE)
        else:
            c.line([(54, 70), (60, 73), (66, 70)], 2, MOUTH)
    return c


# ---------------------------------------------------------------------------------------------
# The default balloon: soft rounded bubbles with a tail towards the character.

PAPER = (255, 253, 246)
BORDER = (120, 118, 138)
BUBBLE_TAIL = 14


def balloon(width, height, tail_right, paper=PAPER):
    c = Canvas(width, height)
    body = (BUBBLE_TAIL, 0, width - 1, height - 1) if not tail_right else (0, 0, width - 1 - BUBBLE_TAIL, height - 1)
    x0, y0, x1, y1 = body
    c.round_rect(x0, y0, x1, y1, 16, BORDER)
    c.round_rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2, 14, paper)
    ty = height - 40
    if tail_right:
        c.polygon([(x1 - 3, ty), (width - 1, ty + 16), (x1 - 3, ty + 20)], BORDER)
        c.polygon([(x1 - 4, ty + 3), (width - 5, ty + 15), (x1 - 4, ty + 17)], paper)
    else:
        c.polygon([(x0 + 3, ty), (0, ty + 16), (x0 + 3, ty + 20)], BORDER)
        c.polygon([(x0 + 4, ty + 3), (4, ty + 15), (x0 + 4, ty + 17)], paper)
    return c


def arrow(up):
    c = Canvas(12, 8)
    points = [(1, 7), (11, 7), (6, 1)] if up else [(1, 1), (11, 1), (6, 7)]
    c.polygon(points, BORDER)
    return c


def online_marker():
    c = Canvas(16, 16)
    c.ellipse(8, 8, 7, 7, (60, 140, 80))
    c.ellipse(8, 8, 5, 5, (120, 210, 130))
    return c


def sstp_marker():
    c = Canvas(12, 12)
    c.polygon([(6, 0), (12, 6), (6, 12), (0, 6)], (90, 120, 200))
    c.ellipse(6, 6, 2, 2, PAPER)
    return c


def input_box(tint):
    c = Canvas(426, 40)
    c.round_rect(0, 0, 425, 39, 10, BORDER)
    c.round_rect(2, 2, 423, 37, 8, tint)
    c.rect(8, 8, 418, 30, (255, 255, 255))
    return c


# ---------------------------------------------------------------------------------------------
# Text files that follow the drawing.

def surface_description(areas, offsets=None):
    lines = []
    for i, (l, t, r, b, name) in enumerate(areas):
        lines.append("collision%d,%d,%d,%d,%d,%s" % (i, l, t, r, b, name))
    for key, value in offsets or []:
        lines.append("%s,%d" % (key, value))
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


BLINK_SURFACE = 101


def blink_animation():
    lines = [
        "0interval,sometimes",
        "0pattern0,%d,10,overlay,%d,%d" % (BLINK_SURFACE, BLINK_AT[0], BLINK_AT[1]),
        "0pattern1,-1,12,overlay,0,0",
    ]
    return ("\r\n".join(lines) + "\r\n").encode("ascii")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    # Rewritten only when the bytes differ, so the build does not see a change that is none.
    try:
        with open(path, "rb") as f:
            if f.read() == data:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, path)


def text_cp932(text_utf8):
    text = text_utf8.decode("utf-8")
    # The repository keeps UTF-8 and LF; the package's files are Windows text in code page 932.
    text = text.replace("\r\n", "\n").replace("\n", "\r\n")
    return text.encode("cp932")


def main(argv):
    if len(argv) != 3:
        sys.stderr.write("usage: make_package.py <package source folder> <program folder>\n")
        return 2
    source, stage = argv[1], argv[2]
    shell = os.path.join(stage, "ghost", "tovani", "shell", "master")
    master = os.path.join(stage, "ghost", "tovani", "ghost", "master")
    balloons = os.path.join(stage, "balloon", "default")

    for n in range(9):
        write(os.path.join(shell, "surface%d.png" % n), girl_surface(n).png())
        write(os.path.join(shell, "surface%ds.txt" % n), surface_description(GIRL_AREAS))
    write(os.path.join(shell, "surface%d.png" % BLINK_SURFACE), blink_patch().png())
    write(os.path.join(shell, "surface0a.txt"), blink_animation())
    for n in (10, 11, 19):
        write(os.path.join(shell, "surface%d.png" % n), pip_surface(n).png())
        write(os.path.join(shell, "surface%ds.txt" % n), surface_description(PIP_AREAS))

    for n, (w, h) in enumerate([(250, 150), (250, 150), (300, 210), (300, 210)]):
        write(os.path.join(balloons, "balloons%d.png" % n), balloon(w, h, tail_right=(n % 2 == 0)).png())
    for n in range(2):
        write(os.path.join(balloons, "balloonk%d.png" % n),
              balloon(220, 120, tail_right=(n % 2 == 0), paper=(250, 252, 255)).png())
    write(os.path.join(balloons, "arrow0.png"), arrow(True).png())
    write(os.path.join(balloons, "arrow1.png"), arrow(False).png())
    write(os.path.join(balloons, "online.png"), online_marker().png())
    write(os.path.join(balloons, "sstp.png"), sstp_marker().png())
    for n, tint in enumerate([(214, 230, 250), (214, 244, 222), (252, 232, 206)]):
        write(os.path.join(balloons, "balloonc%d.png" % n), input_box(tint).png())

    # The package's text files (descriptions, settings, the dictionary), in a fixed order.
    for top in ("ghost", "balloon"):
        for folder, dirs, files in os.walk(os.path.join(source, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith((".txt", ".ini")):
                    relative = os.path.relpath(os.path.join(folder, name), source)
                    with open(os.path.join(source, relative), "rb") as f:
                        write(os.path.join(stage, relative), text_cp932(f.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
