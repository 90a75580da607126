#!/usr/bin/env python3
"""Makes the data-file fixtures under fixtures/datafile/ from the written-down algorithms of the
scrambled forms, independently of the C++ code. Run it again only when a form changes; the
results are checked in as bytes."""
import hashlib
import os

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures", "datafile")

FIRST_KEY_WORD = b"\x8c\xae\x91\x4f"
SECOND_KEY_WORD = b"\x94\xe9\x96\xa7\x94\xa0"
DDT_FACTOR = 3
DAT_FACTOR = 7


def is_lead(b):
    return 0x81 <= b <= 0x9F or 0xE0 <= b <= 0xFC


def lower_text(data):
    """ASCII letters lowered; a double-byte character (Shift-JIS lead byte and its trail) kept."""
    out = bytearray(data)
    i = 0
    while i < len(out):
        if is_lead(out[i]):
            i += 2
            continue
        if 0x41 <= out[i] <= 0x5A:
            out[i] += 0x20
        i += 1
    return bytes(out)


def md5_text(data):
    return hashlib.md5(data).hexdigest().encode("ascii")


class Lcg:
    """The class library's generator: seed = seed * 0x08088405 + 1, value = seed * range >> 32."""

    def __init__(self, seed):
        self.seed = seed & 0xFFFFFFFF

    def next(self, n):
        self.seed = (self.seed * 0x08088405 + 1) & 0xFFFFFFFF
        return (self.seed * n) >> 32


def xor_key(data, key):
    if not key:
        return bytes(data)
    return bytes(b ^ key[i % len(key)] for i, b in enumerate(data))


def derive_key(text, key_text):
    out = xor_key(text, key_text)
    zero = out.find(b"\0")
    return out if zero < 0 else out[:zero]


def dft_key(name):
    n = lower_text(name)
    return derive_key(md5_text(n) + n, SECOND_KEY_WORD)


def thl_key(name):
    n = lower_text(name)
    return derive_key(md5_text(n[: len(n) // 2]), SECOND_KEY_WORD + md5_text(SECOND_KEY_WORD))


def legacy(data, factor):
    rng = Lcg(len(data) * factor)
    return bytes(b ^ rng.next(256) for b in data)


def random_mix(data, number, key):
    key_md5 = md5_text(key)
    rng = Lcg((number & 0xFFFFFFFF) * len(data))
    out = bytearray(data)
    for i in range(len(out)):
        source = rng.next(4)
        if source == 3 and not key:
            source = 2
        if source == 0:
            mix = rng.next(256)
        elif source == 1:
            mix = rng.next(65536) >> 8
        elif source == 2:
            mix = key_md5[i % 32]
        else:
            mix = key[rng.next(len(key))]
        out[i] ^= mix
    return bytes(out)


def det_scramble(plain, number, key):
    return random_mix(xor_key(plain, key + FIRST_KEY_WORD), number, key)


def crc16_text(data):
    crc = 0xFFFF
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0x8408 if crc & 1 else crc >> 1
    return b"%04X" % crc


def lines(*items):
    return b"".join(item + b"\r\n" for item in items)


def settings(variant, header=b""):
    # Values with Japanese text; the section's captions end in "\x83\x7d" (a katakana whose
    # trail byte is "}") and "\x83\x7b" (trail byte "{").
    return header + lines(
        b"variant," + variant,
        b"username,\x96\xbc\x91\x4f",
        b"messagespeed,50",
        b"popupmenu.strings",
        b"{",
        b"menu.caption,\x83\x81\x83\x6a\x83\x85\x81\x5b\x83\x7d",
        b"quit.caption,\x83\x7b\x83\x5e\x83\x93",
        b"}",
    )


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for ext in (b"txt", b"aix", b"txx"):
        write("settings." + ext.decode(), settings(ext, b"[SAKURA]\r\n"))
    write("settings.thl", xor_key(settings(b"thl"), thl_key(b"settings.thl")))
    write("settings.dft", xor_key(settings(b"dft"), dft_key(b"settings.dft")))
    # Under a Shift-JIS name: the key comes from the name's bytes.
    sjis_name = b"\x83\x41\x90\xdd.DFT"
    write("sjisname.dft", xor_key(settings(b"sjis"), dft_key(sjis_name)))
    # Two header lines: the scrambled readers drop one and the search drops the other.
    ddt_plain = settings(b"ddt", b"[SAKURA]\r\n[SAKURA]\r\n")
    write("settings.ddt", legacy(ddt_plain, DDT_FACTOR))
    write("settings.dat", legacy(settings(b"dat"), DAT_FACTOR))
    # A ".det" file that the key registry does not know: its own size and the second key word.
    det_plain = settings(b"det")
    write("settings.det", det_scramble(det_plain, len(det_plain), SECOND_KEY_WORD))
    # A ".det" file with its key in a registry.
    known_plain = settings(b"known")
    number, key = 123456789, b"0123456789abcdef0123456789abcdef"
    known = det_scramble(known_plain, number, key)
    write("known.det", known)
    registry = lines(b"known.det" + crc16_text(known) + b"," + str(number).encode() + b"\x01" + key)
    write("selvin.thl", xor_key(registry, thl_key(b"selvin.thl")))


if __name__ == "__main__":
    main()
