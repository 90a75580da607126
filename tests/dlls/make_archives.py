#!/usr/bin/env python3
"""Makes the archive fixtures of the archiver tests in the folder given as the argument.

ZIP archives come from Python's zipfile (names written as raw code-page bytes where a test
needs that); LHA archives with -lh5- to -lh7- and header levels 0 to 2 come from jlha
(jlha-utils), and the hostile LHA names from a small -lh0- writer below, since no archiver
writes them on purpose.
"""
import os
import shutil
import struct
import subprocess
import sys
import zipfile
import zlib

out = sys.argv[1]
os.makedirs(out, exist_ok=True)

SJIS_NAME = "ソフト表示.txt".encode("cp932")  # "ソ" and "表" end in the byte 0x5C
INSTALL = b"type,ghost\r\nname,test\r\n"
BODY = bytes((i * 7 + i // 253) % 251 for i in range(40000))  # compressible, not trivial
TEXT = b"".join(b"line %d of the member text\r\n" % i for i in range(900))

# Hostile names as raw bytes, one fixture each (zip and lzh), with the reason on the row.
HOSTILE = [
    ("parent", b"../x"),                 # leaves the folder
    ("deep_parent", b"a/../../b"),       # leaves it through a subfolder
    ("drive", b"C:/x"),                  # a drive path
    ("rooted", b"\\x"),                  # rooted on the current drive
    ("unc", b"//srv/x"),                 # a share
    ("stream", b"x:y"),                  # an alternate data stream
    ("dot_folder", b"a./b"),             # Windows drops the dot: "a/b" under another name
    ("device", b"CON"),                  # the console device
    ("control", b"a\x01b.txt"),          # a control byte
]


class RawInfo(zipfile.ZipInfo):
    """A member whose name bytes are written as given (latin-1 round trip)."""

    def _encodeFilenameFlags(self):
        return self.filename.encode("latin-1"), self.flag_bits


def raw_info(name_bytes, **kw):
    info = RawInfo(name_bytes.decode("latin-1"), date_time=(2020, 1, 2, 3, 4, 6))
    for k, v in kw.items():
        setattr(info, k, v)
    return info


def write_zip(path, members, compression=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(path, "w", compression) as z:
        for info, data in members:
            if isinstance(info, bytes):
                info = raw_info(info)
            info.compress_type = compression
            z.writestr(info, data)


def package_members():
    return [(b"install.txt", INSTALL), (b"sub/body.bin", BODY), (b"sub/deeper/text.txt", TEXT),
            (SJIS_NAME, b"shift-jis name\r\n")]


write_zip(os.path.join(out, "stored.zip"), package_members(), zipfile.ZIP_STORED)
write_zip(os.path.join(out, "deflate.zip"), package_members())
# A name flagged as UTF-8, which the library turns into the code page.
with zipfile.ZipFile(os.path.join(out, "utf8.zip"), "w") as z:
    z.writestr("ソフト表示.txt", b"utf-8 name\r\n")
# A stored member whose bytes no longer match its CRC; a good member before it.
good = os.path.join(out, "stored.zip")
data = bytearray(open(good, "rb").read())
at = data.find(TEXT[:40])
data[at + 100] ^= 0x01
open(os.path.join(out, "crc.zip"), "wb").write(bytes(data))
# Cut in half: the central directory is gone.
data = open(os.path.join(out, "deflate.zip"), "rb").read()
open(os.path.join(out, "truncated.zip"), "wb").write(data[: len(data) // 2])


def set_flag_bits(path, name, bits):
    """Sets general-purpose flag bits of one member in its local and central headers (zipfile
    writes its own flags)."""
    data = bytearray(open(path, "rb").read())
    for signature, flags_at, length_at, name_at in ((b"PK\x03\x04", 6, 26, 30), (b"PK\x01\x02", 8, 28, 46)):
        at = data.find(signature)
        while at >= 0:
            length = struct.unpack_from("<H", data, at + length_at)[0]
            if bytes(data[at + name_at: at + name_at + length]) == name:
                data[at + flags_at] |= bits
            at = data.find(signature, at + 4)
    open(path, "wb").write(bytes(data))


# Encrypted flag, link and device entries, each after a good member.
write_zip(os.path.join(out, "encrypted.zip"), [(b"ok.txt", b"ok"), (b"secret.txt", b"x")])
set_flag_bits(os.path.join(out, "encrypted.zip"), b"secret.txt", 0x01)
write_zip(os.path.join(out, "link.zip"),
          [(b"ok.txt", b"ok"), (raw_info(b"link", create_system=3, external_attr=0o120777 << 16), b"/etc/passwd")])
write_zip(os.path.join(out, "device.zip"),
          [(b"ok.txt", b"ok"), (raw_info(b"dev", create_system=3, external_attr=0o020666 << 16), b"")])
for tag, name in HOSTILE:
    write_zip(os.path.join(out, "hostile_%s.zip" % tag), [(b"ok.txt", b"ok"), (name, b"bad")])
# A Shift-JIS name whose trail byte is 0x5C, kept with the "\" of the name (accepted).
write_zip(os.path.join(out, "trail5c.zip"), [(SJIS_NAME, b"trail byte\r\n")])
# A member that cannot be written: "sub" is a file, then a member inside "sub/".
write_zip(os.path.join(out, "blocked.zip"), [(b"first.txt", b"1"), (b"sub", b"file"), (b"sub/x.txt", b"2")])


# ---- LHA ----

def crc16(data, crc=0):
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def lh0_level0(name, data):
    body = (b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x50220000, 0x20, 0) +
            bytes([len(name)]) + name + struct.pack("<H", crc16(data)))
    return bytes([len(body), sum(body) & 0xFF]) + body + data


def lh0_level2(folder, name, data, method=b"-lh0-"):
    ext = b""
    if name:
        ext += struct.pack("<H", len(name) + 3) + b"\x01" + name
    if folder:
        ext += struct.pack("<H", len(folder) + 3) + b"\x02" + folder
    ext += b"\x00\x00"
    size = 24 + len(ext)
    head = (struct.pack("<H", size) + method + struct.pack("<IIIBB", len(data), len(data), 1600000000, 0x20, 2) +
            struct.pack("<H", crc16(data)) + b"M")
    return head + ext + data


def write_lzh(path, blobs):
    open(path, "wb").write(b"".join(blobs) + b"\x00")


for tag, name in HOSTILE:
    write_lzh(os.path.join(out, "hostile_%s.lzh" % tag),
              [lh0_level0(b"ok.txt", b"ok"), lh0_level0(name.replace(b"/", b"\\"), b"bad")])
# Hostile through the directory field of a level-2 header (0xFF between folders).
write_lzh(os.path.join(out, "hostile_dirfield.lzh"),
          [lh0_level2(b"", b"ok.txt", b"ok"), lh0_level2(b"a\xff..\xff..\xff", b"x.txt", b"bad")])
write_lzh(os.path.join(out, "trail5c.lzh"), [lh0_level0(SJIS_NAME, b"trail byte\r\n")])
write_lzh(os.path.join(out, "level2dirs.lzh"),
          [lh0_level2(b"sub\xffdeeper\xff", b"text.txt", TEXT), lh0_level2(b"empty\xff", b"", b"", b"-lhd-")])
data = bytearray(b"".join([lh0_level0(b"ok.txt", b"ok"), lh0_level0(b"bad.txt", TEXT)]) + b"\x00")
data[len(data) - 200] ^= 0x04
open(os.path.join(out, "crc.lzh"), "wb").write(bytes(data))
data = open(os.path.join(out, "crc.lzh"), "rb").read()
open(os.path.join(out, "truncated.lzh"), "wb").write(data[: len(data) - 500])
write_lzh(os.path.join(out, "unsupported.lzh"), [lh0_level0(b"ok.txt", b"ok"),
          lh0_level2(b"", b"x.txt", b"abc", b"-lzs-")])
write_lzh(os.path.join(out, "blocked.lzh"),
          [lh0_level0(b"first.txt", b"1"), lh0_level0(b"sub", b"file"), lh0_level0(b"sub\\x.txt", b"2")])

# jlha: each method with one header level; install.txt at the root and files in folders.
src = os.path.join(out, "lhasource")
shutil.rmtree(src, ignore_errors=True)
os.makedirs(os.path.join(src, "sub", "deeper"))
open(os.path.join(src, "install.txt"), "wb").write(INSTALL)
open(os.path.join(src, "sub", "body.bin"), "wb").write(BODY)
open(os.path.join(src, "sub", "deeper", "text.txt"), "wb").write(TEXT)
jlha = shutil.which("jlha")
for command, name in (("a0o5", "lh5_level0.lzh"), ("a1o6", "lh6_level1.lzh"), ("a2o7", "lh7_level2.lzh")):
    target = os.path.join(out, name)
    if os.path.exists(target):
        os.remove(target)
    subprocess.run([jlha, command, target, "install.txt", "sub/body.bin", "sub/deeper/text.txt"], cwd=src,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

# ---- packages for the install tests ----
pk = os.path.join(out, "packages")
os.makedirs(pk, exist_ok=True)


def package(name, install, files=(), compression=zipfile.ZIP_DEFLATED):
    members = [] if install is None else [(b"install.txt", install.encode("cp932"))]
    members += [(n.encode("cp932"), d if isinstance(d, bytes) else d.encode("cp932")) for n, d in files]
    write_zip(os.path.join(pk, name), members, compression)


MASTER = ("ghost/master/descript.txt", "name,New One\r\nsakura.name,Newbie\r\n")
package("ghost.zip", "type,ghost\r\nname,Fresh\r\ndirectory,fresh\r\n",
        [MASTER, ("ghost/master/words.txt", "fresh words"), ("readme.txt", "fresh readme")])
package("ghost_noname.zip", "type,Ghost\r\ndirectory,noname\r\n", [MASTER])
package("ghostballoon.zip", "type,ghost with balloon\r\ndirectory,withb\r\nballoon.directory,myballoon\r\n",
        [MASTER, ("myballoon/descript.txt", "name,My Balloon\r\n"), ("myballoon/balloons0.txt", "b")])
package("shelltype.zip", "type,shell\r\ndirectory,x\r\n", [("a.txt", "a")])
package("refused.zip", "type,supplement\r\naccept,Someone Else\r\nname,Other\r\n",
        [("ghost/master/words.txt", "other words")])
package("supplement.zip", "type,supplement\r\naccept,Emily\r\nname,Patch\r\nscript,\\0patched\\e\r\n",
        [("ghost/master/words.txt", "patched words"), ("ghost/master/added.txt", "added")])
package("supplement_plain.zip", "type,supplement\r\n", [("ghost/master/added.txt", "added")])
# A supplement that renames both characters and gives the master shell a dress-up part.
package("supplement_whole.zip", "type,supplement\r\naccept,Emily\r\nname,Whole\r\n",
        [("ghost/master/descript.txt", "name,Tovani\r\nsakura.name,Emilia\r\nkero.name,Pyon\r\n"),
         ("shell/master/descript.txt", "name,master\r\nsakura.bindgroup0.name,Hats,Cap\r\nsakura.menuitem0,0\r\n")])
# A ghost without "directory" whose members lie in the folder of the running test ghost "tovani".
package("ghost_nodir_current.zip", "type,ghost\r\nname,Renewed\r\n",
        [("tovani/ghost/master/descript.txt", "name,Tovani\r\nsakura.name,Emilio\r\nkero.name,Kyon\r\n"),
         ("tovani/ghost/master/renewed.txt", "renewed")])
package("shells.zip", "type,ghost supplement\r\n",
        [("surface.txt", "Red,red\r\nEvil,..\\..\\evil\r\n"), ("red/surface0.png", "png"),
         ("red/descript.txt", "name,old\r\ncraftman,someone\r\n")])
package("shells_nolist.zip", "type,ghost supplement\r\n", [("surface/surface1.png", "png")])
package("balloon.zip", "type,balloon\r\ndirectory,bal2\r\n", [("descript.txt", "name,Bal Two\r\n")])
package("plugin.zip", "type,plugin\r\ndirectory,plug\r\nname,Plug\r\n", [("plug.dll", "dll")])
package("baddir.zip", "type,ghost\r\ndirectory,..\\escape\r\n", [MASTER])
package("badballoon.zip", "type,ghost\r\ndirectory,okdir\r\nballoon.directory,C:\\x\r\n", [MASTER])
package("noinstall.zip", None, [MASTER])
package("hostile.zip", "type,supplement\r\n", [("ghost/master/words.txt", "x"), ("../../evil.txt", "evil")])
# A member that cannot be unpacked: "blocked" is a file, then a member inside "blocked/".
package("unwritable.zip", "type,supplement\r\n",
        [("ghost/master/words.txt", "changed"), ("blocked", "file"), ("blocked/x.txt", "x")])
# Unpacks fine but cannot be moved into place: the ghost holds a folder named "conflict".
package("conflict.zip", "type,supplement\r\n", [("ghost/master/words.txt", "changed"), ("conflict", "file")])
# A ghost with a balloon whose ghost cannot be placed (its folder holds a folder named
# "conflict"), and whose balloon has the folder name of one the user already has.
package("conflictballoon.zip", "type,ghost with balloon\r\ndirectory,placed\r\nballoon.directory,userballoon\r\n",
        [MASTER, ("conflict", "file"), ("userballoon/descript.txt", "name,Package Balloon\r\n"),
         ("userballoon/balloons0.txt", "package")])
# A damaged member after good ones.
package("damaged.zip", "type,supplement\r\n", [("ghost/master/words.txt", "changed"), ("z.txt", TEXT)],
        zipfile.ZIP_STORED)
data = bytearray(open(os.path.join(pk, "damaged.zip"), "rb").read())
data[data.find(TEXT[:40]) + 10] ^= 0x01
open(os.path.join(pk, "damaged.zip"), "wb").write(bytes(data))
write_lzh(os.path.join(pk, "ghost.lzh"),
          [lh0_level0(b"install.txt", b"type,ghost\r\ndirectory,lzhghost\r\n"),
           lh0_level0(b"ghost\\master\\descript.txt", b"name,Lzh One\r\n")])
# A ghost of 3000 word files over the installed "other", to end the host in the middle of its merge.
package("ghost_many.zip", "type,ghost\r\nname,Many\r\ndirectory,other\r\n",
        [("ghost/master/words/w%04d.txt" % i, "new %d" % i) for i in range(3000)], zipfile.ZIP_STORED)
open(os.path.join(out, "stamp"), "w").write("ok\n")
