#!/usr/bin/env python3
"""Writes defaultcaptions.h: the texts of the Japanese language file as C++ byte strings in its
code page, the captions the windows show when no language file is read or a key is missing.

    make_defaultcaptions.py <japan.lcl.txt> <header>

Each section of the file becomes a namespace named by the section's first word ("popupmenu.strings"
-> popupmenu, "system.properties" -> system); each key a constant named by the key, without the
".caption" the caption look-up adds and with "_" for ".": "fademethodcbox.none.caption" in
configform.strings is `defaultcaptions::configform::fademethodcbox_none`. `kAll` lists every
key with its section and text, `kCodePage` the code page of every text. The file's own name line, outside the sections, is no caption.
The header is rewritten only when its text changes, so that an edit elsewhere in the language
file rebuilds nothing."""
import os
import re
import sys

from make_languages import CODEPAGES

IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")
# Words a key could spell that C++ reserves.
KEYWORDS = {
    "alignas", "alignof", "and", "asm", "auto", "bool", "break", "case", "catch", "char", "class",
    "const", "constexpr", "continue", "default", "delete", "do", "double", "else", "enum",
    "explicit", "export", "extern", "false", "float", "for", "friend", "goto", "if", "inline",
    "int", "long", "mutable", "namespace", "new", "not", "nullptr", "operator", "or", "private",
    "protected", "public", "register", "return", "short", "signed", "sizeof", "static",
    "struct", "switch", "template", "this", "throw", "true", "try", "typedef", "typeid",
    "typename", "union", "unsigned", "using", "virtual", "void", "volatile", "while",
}


def parse(path):
    """[(section, [(key, text), ...]), ...] in the file's order, as the program's reader sees them:
    a section's name line, its "{" line, then "key,text" lines up to "}"."""
    with open(path, encoding="utf-8") as f:
        lines = [line.rstrip("\r\n") for line in f]
    sections = []
    current = None
    for number, line in enumerate(lines):
        if current is None:
            if line.strip() == "{" and number > 0:
                current = (lines[number - 1], [])
                sections.append(current)
            continue
        if line.strip() == "}":
            current = None
        elif "," in line:
            key, text = line.split(",", 1)
            current[1].append((key, text))
    return sections


def identifier(name, context):
    if not IDENTIFIER.match(name) or name in KEYWORDS:
        raise SystemExit(f"make_defaultcaptions: {context} makes no C++ name: {name!r}")
    return name


def literal(data):
    """A C++ string literal of the bytes: printable ASCII as it is, every other byte escaped; a hex
    digit after an escape starts a new piece, so that it is not read as part of the escape."""
    out = ['"']
    escaped = False
    for byte in data:
        c = chr(byte)
        if 0x20 <= byte < 0x7F and c not in '"\\':
            if escaped and c in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(c)
            escaped = False
        else:
            out.append("\\x%02x" % byte)
            escaped = True
    out.append('"')
    return "".join(out)


def header(source, codepage):
    sections = parse(source)
    out = [
        "// The built-in captions: the texts of language/japan.lcl.txt in code page %s. Written by" % codepage[2:],
        "// language/make_defaultcaptions.py at build time: edit the language file, not this header.",
        "#pragma once",
        "",
        "namespace defaultcaptions {",
        "",
        "struct tdefaultcaption {",
        "    const char* section;",
        "    const char* key;",
        "    const char* text;",
        "};",
        "",
        "// The code page the texts are written in: shown anywhere else, they are converted from it.",
        "inline constexpr unsigned kCodePage = %s;" % codepage[2:],
        "",
    ]
    rows = []
    for section, keys in sections:
        space = identifier(section.split(".")[0], "section " + section)
        out.append("// %s" % section)
        out.append("namespace %s {" % space)
        seen = set()
        for key, text in keys:
            name = key[: -len(".caption")] if section.endswith(".strings") and key.endswith(".caption") else key
            name = identifier(name.replace(".", "_"), "key %s of %s" % (key, section))
            if name in seen:
                raise SystemExit(f"make_defaultcaptions: two keys of {section} make {name}")
            seen.add(name)
            out.append("// %s,%s" % (key, text))
            out.append("inline constexpr char %s[] = %s;" % (name, literal(text.encode(codepage))))
            rows.append('    {"%s", "%s", %s::%s},' % (section, key, space, name))
        out.append("}  // namespace %s" % space)
        out.append("")
    out.append("// Every key of the file, in its order.")
    out.append("inline constexpr tdefaultcaption kAll[] = {")
    out.extend(rows)
    out.append("};")
    out.append("")
    out.append("}  // namespace defaultcaptions")
    return "\n".join(out) + "\n"


def main(source, target):
    text = header(source, CODEPAGES["japan"])
    try:
        with open(target, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    os.makedirs(os.path.dirname(target), exist_ok=True)
    temporary = target + ".tmp"
    with open(temporary, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    os.replace(temporary, target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
