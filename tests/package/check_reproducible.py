#!/usr/bin/env python3
"""Runs the package generator twice into fresh folders and checks that both runs wrote the same
files with the same bytes.

    check_reproducible.py <package source folder> <scratch folder>
"""
import os
import shutil
import subprocess
import sys


def files(root):
    found = {}
    for folder, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, root)] = f.read()
    return found


def main():
    source, scratch = sys.argv[1], sys.argv[2]
    shutil.rmtree(scratch, ignore_errors=True)
    runs = []
    for n in range(2):
        out = os.path.join(scratch, str(n))
        subprocess.run([sys.executable, os.path.join(source, "make_package.py"), source, out], check=True)
        runs.append(files(out))
    shutil.rmtree(scratch, ignore_errors=True)
    pictures = [name for name in runs[0] if name.endswith(".png")]
    if len(pictures) < 20:
        print("too few pictures: %d" % len(pictures))
        return 1
    if runs[0] != runs[1]:
        differ = sorted(set(runs[0]) ^ set(runs[1]) | {n for n in runs[0] if runs[1].get(n) != runs[0][n]})
        print("the two runs differ: " + ", ".join(differ))
        return 1
    print("%d files, identical in both runs" % len(runs[0]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
