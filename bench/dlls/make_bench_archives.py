#!/usr/bin/env python3
"""Archives for the archiver benchmark, written into the folder given as the argument:
big.zip (deflate) and big.lzh (-lh5-, by jlha): 20 members of 1 MiB of text-like bytes;
few.zip and many.zip: 10 and 2,000 members of 4 KiB each."""
import os
import shutil
import subprocess
import sys
import zipfile

out = sys.argv[1]
os.makedirs(out, exist_ok=True)
WORDS = [b"ghost", b"shell", b"balloon", b"surface", b"script", b"sakura", b"kero", b"install",
         b"update", b"menu", b"talk", b"choice", b"anchor", b"word", b"entry", b"module"]


def member(seed, size):
    x = seed * 2654435761 % 2**32
    parts = []
    n = 0
    while n < size:
        x = (x * 1103515245 + 12345) % 2**31
        line = b"%d %s %s %d\r\n" % (x % 997, WORDS[x % 16], WORDS[(x >> 8) % 16], x % 65536)
        parts.append(line)
        n += len(line)
    return b"".join(parts)[:size]


src = os.path.join(out, "src")
shutil.rmtree(src, ignore_errors=True)
os.makedirs(os.path.join(src, "data"))
names = []
with zipfile.ZipFile(os.path.join(out, "big.zip"), "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(20):
        data = member(i, 1 << 20)
        name = "data/part%02d.txt" % i
        z.writestr(name, data)
        open(os.path.join(src, name), "wb").write(data)
        names.append(name)
big_lzh = os.path.join(out, "big.lzh")
if os.path.exists(big_lzh):
    os.remove(big_lzh)
subprocess.run([shutil.which("jlha"), "a2o5", big_lzh] + names, cwd=src, check=True,
               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
shutil.rmtree(src)
for name, count in (("few.zip", 10), ("many.zip", 2000)):
    with zipfile.ZipFile(os.path.join(out, name), "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(count):
            z.writestr("m/%03d/f%05d.txt" % (i // 100, i), member(i + 100, 4096))
open(os.path.join(out, "stamp"), "w").write("ok\n")
