#!/usr/bin/env python3
"""Checks that includes point down the project's layers.

Every include is written from the repository root ("host/balloons/balloonform.h") or, inside a
folder, by a bare name of the same folder. A folder may include itself and the folders of lower
layers, never one of its own layer or above: the network layer never reaches into the host, no
host folder into the main window, the class library never into the foundation. No listed folder
includes anything of tests/: the product never builds on a test's stand-ins.

    tools/layers.py [root]      prints each upward include and exits 1 when there is one
    tools/layers.py --self-test plants upward includes in a small tree and checks they are found

Folders not listed (third-party code, tests, benchmarks, fuzz targets, tools) stand apart and are
not checked: tests, benchmarks and fuzz targets may use anything.
"""
import os
import re
import sys
import tempfile

# From the bottom up; folders on one line form one layer and may not include each other,
# except engine/ and script/, which are one library meeting through their interfaces. The README's
# "Layout" lists the folders in this order.
LAYERS = [
    ["core"],
    ["classlib"],
    ["foundation"],
    ["dlls"],
    ["engine", "script"],
    ["balloonscript"],
    ["net"],
    ["host/modules", "langsetup"],
    ["host/settings", "package"],
    ["host/ghosts"],
    ["host/windows"],
    ["host/characters"],
    ["host/services"],
    ["host/balloons"],
    ["host/dialogs"],
    ["host/mainform"],
    ["host"],
]
ONE_LIBRARY = {frozenset(["engine", "script"])}
# The import headers of DLLs that a lower layer links: each declares the entries of its DLL and
# includes nothing of the project, so including it from below makes no loop (the picture loaders
# of foundation/ call selvin.dll, whose body stands on foundation/).
IMPORT_HEADERS = {"dlls/selvin/selvin.h"}
# The folder of tests and their stand-ins, which no listed folder may include.
TESTS = "tests"
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SOURCES = (".h", ".hpp", ".c", ".cpp", ".rc")


def rank_of():
    ranks = {}
    for level, folders in enumerate(LAYERS):
        for folder in folders:
            ranks[folder] = level
    return ranks


def folder_of(path, ranks):
    """The most specific listed folder a root-relative path lies in, or None."""
    parts = path.split("/")[:-1]
    while parts:
        name = "/".join(parts)
        if name in ranks:
            return name
        parts.pop()
    return None


def check(root):
    ranks = rank_of()
    faults = []
    for top, dirs, files in os.walk(root):
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and d != "build")
        for name in sorted(files):
            if not name.endswith(SOURCES):
                continue
            full = os.path.join(top, name)
            rel = os.path.relpath(full, root).replace(os.sep, "/")
            source = folder_of(rel, ranks)
            if source is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                included = match.group(1)
                line = text.count("\n", 0, match.start()) + 1
                if included.split("/")[0] == TESTS:
                    faults.append(f"{rel}:{line}: {source}/ includes {included} (tests/ is no part of the product)")
                    continue
                target = folder_of(included, ranks)
                if target is None or target == source or included in IMPORT_HEADERS:
                    continue
                if frozenset([source, target]) in ONE_LIBRARY:
                    continue
                if ranks[target] >= ranks[source]:
                    faults.append(f"{rel}:{line}: {source}/ includes {included} ({target}/ is not below it)")
    faults += import_header_faults(root)
    return faults


def import_header_faults(root):
    """An import header that came to include the project's own headers is no longer exempt."""
    faults = []
    for header in sorted(IMPORT_HEADERS):
        full = os.path.join(root, header)
        if not os.path.exists(full):
            continue
        with open(full, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            line = text.count("\n", 0, match.start()) + 1
            faults.append(f"{header}:{line}: the import header includes {match.group(1)}; only system headers")
    return faults


def self_test():
    planted = {
        "net/peer.cpp": '#include "host/mainform/_mainform.h"\n',
        "balloonscript/player.cpp": '#include "host/balloons/balloonform.h"\n',
        "host/balloons/text.cpp": '#include "host/mainform/_mainform.h"\n',
        "classlib/form.cpp": '#include "foundation/texthelpers.h"\n',
        "host/settings/a.cpp": '#include "host/ghosts/b.h"\n',
        "net/fuzz/peer_fuzz.cpp": '#include "tests/net/sstpgrammarstandin.h"\n',
        "foundation/loader.cpp": '#include "dlls/imaging/bmpblock.h"\n',
        "dlls/selvin/selvin.h": '#include "foundation/bmpformat.h"\n',
    }
    allowed = {
        "host/mainform/_mainform.cpp": '#include "host/balloons/balloonform.h"\n#include "core/handles.h"\n',
        "net/server.cpp": '#include "balloonscript/scripttags.h"\n#include "server.h"\n',
        "script/cmd.cpp": '#include "engine/vaneth.h"\n',
        "engine/run.cpp": '#include "script/vxsengine.h"\n',
        "tests/host/any_test.cpp": '#include "host/mainform/_mainform.h"\n',
        "fuzz/net/sstp_fuzz.cpp": '#include "tests/net/sstpgrammarstandin.h"\n#include "net/sstpgrammar.h"\n',
        "host/ghosts/install.cpp": '#include "dlls/archiver/archiverresult.h"\n',
        "dlls/pendra/pendra.cpp": '#include "foundation/windowregion.h"\n',
        "foundation/imageloaders.cpp": '#include "dlls/selvin/selvin.h"\n',
    }
    with tempfile.TemporaryDirectory() as root:
        for path, text in list(planted.items()) + list(allowed.items()):
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        found = {fault.split(":")[0] for fault in check(root)}
    if found != set(planted):
        print("self-test failed: expected", sorted(planted), "found", sorted(found))
        return 1
    print("self-test: every planted upward include found, nothing else")
    return 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    faults = check(root)
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) point up the layers or into tests/")
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
