#!/usr/bin/env python3
"""Writes the language files of the program folder: each "<name>.lcl.txt" of this folder (UTF-8,
LF) becomes "language/<name>.lcl" in the code page of its language, lines ended by CR LF."""
import os
import sys

CODEPAGES = {"japan": "cp932", "korea": "cp949", "usa": "cp1252"}


def main(source, stage):
    out = os.path.join(stage, "language")
    os.makedirs(out, exist_ok=True)
    for name in sorted(os.listdir(source)):
        if not name.endswith(".lcl.txt"):
            continue
        base = name[: -len(".lcl.txt")]
        with open(os.path.join(source, name), encoding="utf-8") as f:
            text = f.read()
        data = text.replace("\n", "\r\n").encode(CODEPAGES[base])
        target = os.path.join(out, base + ".lcl")
        temporary = target + ".tmp"
        with open(temporary, "wb") as f:
            f.write(data)
        os.replace(temporary, target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
