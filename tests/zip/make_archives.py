#!/usr/bin/env python3
"""Writes the archives the ZIP reader tests unpack: made by Python's zipfile and by Info-ZIP zip
the way real tools make them, and hostile or damaged ones made from those by changing bytes.

    make_archives.py --dir FOLDER

The contents are small texts and pattern_bytes(n), which the tests compute the same way.
"""
import argparse
import io
import os
import shutil
import struct
import subprocess
import tempfile
import zipfile


def pattern_bytes(count):
    """Bytes that deflate compresses somewhat: byte i is (i * 7 + i // 251) mod 256."""
    return bytes((i * 7 + i // 251) & 0xFF for i in range(count))


COMMON = [("a.txt", b"alpha\r\n"), ("sub/b.txt", b"bravo"), ("sub/deeper/c.bin", pattern_bytes(300_000))]


def write_zip(path, entries, compression=zipfile.ZIP_DEFLATED, folders=(), comment=b""):
    with zipfile.ZipFile(path, "w", compression) as archive:
        for folder in folders:
            archive.writestr(zipfile.ZipInfo(folder), b"")
        for name, data in entries:
            archive.writestr(name, data)
        archive.comment = comment


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def patched(data, old, new, count=None):
    """The bytes with `old` replaced by `new` of the same length; fails when `old` is absent."""
    assert len(old) == len(new) and old in data, old
    return data.replace(old, new) if count is None else data.replace(old, new, count)


def central_entries(data):
    """Offsets of the central directory entries."""
    offsets, at = [], data.find(b"PK\x01\x02")
    while at >= 0:
        offsets.append(at)
        at = data.find(b"PK\x01\x02", at + 4)
    return offsets


def zip64(path):
    # The local headers carry ZIP64 sizes (force_zip64); lowering the module's limits while the
    # directory is written gives every entry past the first a ZIP64 extra field for its sizes and
    # offset, and the archive a ZIP64 end record with its locator, as a huge archive would have.
    archive = zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED)
    for name, data in COMMON:
        with archive.open(name, "w", force_zip64=True) as entry:
            entry.write(data)
    limits = zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT
    zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = 0, 0
    try:
        archive.close()
    finally:
        zipfile.ZIP64_LIMIT, zipfile.ZIP_FILECOUNT_LIMIT = limits
    data = read(path)
    assert b"PK\x06\x06" in data and b"PK\x06\x07" in data, "no ZIP64 end record written"
    assert data.count(b"\xff\xff\xff\xff") >= 6, "no ZIP64 sizes in the directory"


class Unseekable(io.RawIOBase):
    """A file that cannot seek back, so that zipfile writes data descriptors."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def descriptors(path):
    with open(path, "wb") as f:
        with zipfile.ZipFile(Unseekable(f), "w", zipfile.ZIP_DEFLATED) as archive:
            for name, data in COMMON:
                archive.writestr(name, data)
    data = read(path)
    assert all(struct.unpack_from("<H", data, at + 8)[0] & 0x8 for at in central_entries(data))


def info_zip(folder, path):
    """Info-ZIP zip of a tree, and of a stream from its standard input (data descriptor, ZIP64)."""
    tree = os.path.join(folder, "infozip-tree")
    for name, data in COMMON + [("ro.txt", b"read only")]:
        target = os.path.join(tree, name)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        write(target, data)
    os.makedirs(os.path.join(tree, "empty"))
    os.chmod(os.path.join(tree, "ro.txt"), 0o444)
    subprocess.run(["zip", "-q", "-r", os.path.abspath(path), "."], cwd=tree, check=True)
    shutil.rmtree(tree)
    # Written into a pipe, zip cannot seek back: sizes follow the data in a descriptor.
    piped = subprocess.run(["zip", "-q", "-", "-"], input=pattern_bytes(70_000), stdout=subprocess.PIPE, check=True)
    write(path.replace(".zip", "_stream.zip"), piped.stdout)
    assert struct.unpack_from("<H", piped.stdout, central_entries(piped.stdout)[0] + 8)[0] & 0x8


def set_central_field(data, entry, offset, fmt, value):
    data = bytearray(data)
    struct.pack_into(fmt, data, central_entries(bytes(data))[entry] + offset, value)
    return bytes(data)


def make_all(out):
    os.makedirs(out, exist_ok=True)
    at = lambda name: os.path.join(out, name)

    # Archives as tools write them.
    write_zip(at("stored.zip"), COMMON, zipfile.ZIP_STORED)
    write_zip(at("deflated.zip"), COMMON, folders=["empty/", "sub/made/"])
    zip64(at("zip64.zip"))
    descriptors(at("descriptors.zip"))
    info_zip(out, at("infozip.zip"))
    write_zip(at("comment.zip"), COMMON[:1], comment=b"PK\x05\x06" + b"c" * 65531)
    write_zip(at("single.zip"), [("bin/setup.exe", b"MZ setup")])
    write_zip(at("empty.zip"), [])
    # An empty file marked deflated with no data at all, as some archivers write it.
    write_zip(at("empty_deflated.zip"), [("empty.txt", b"")])
    write(at("empty_deflated.zip"), set_central_field(read(at("empty_deflated.zip")), 0, 20, "<I", 0))
    write_zip(at("utf8_name.zip"), [("\u4e2d\u6587/\u4e2d\u6587.txt", b"utf-8 name")])
    # Code page 936 names as Chinese tools store them: the bytes of the ANSI code page, no flag.
    write_zip(at("cp936_name.zip"), [("XXXX/XXXX.txt", b"cp936 name")])
    write(at("cp936_name.zip"), patched(read(at("cp936_name.zip")), b"XXXX", "\u4e2d\u6587".encode("gbk")))

    attributes = zipfile.ZipFile(at("attributes.zip"), "w")
    for name, system, external in [("dos_ro.txt", 0, 0x21), ("dos_plain.txt", 0, 0x20),
                                   ("unix_ro.txt", 3, 0o100444 << 16), ("unix_rw.txt", 3, 0o100644 << 16)]:
        info = zipfile.ZipInfo(name)
        info.create_system, info.external_attr = system, external
        attributes.writestr(info, name.encode())
    attributes.close()

    link = zipfile.ZipInfo("link")
    link.create_system, link.external_attr = 3, 0o120777 << 16
    with zipfile.ZipFile(at("symlink.zip"), "w") as archive:
        archive.writestr("regular.txt", b"regular")
        archive.writestr(link, b"/etc/passwd")

    # Names that lead out of the destination folder or name a device; the first entry of each
    # is harmless, so that a reader that writes before it checks them all is caught.
    for fixture, name in [("dotdot", "../evil.txt"), ("nested_dotdot", "sub/../../evil.txt"),
                          ("backslash_dotdot", "sub\\..\\..\\evil.txt"), ("absolute", "/tmp/evil.txt"),
                          ("drive", "C:/evil.txt"), ("drive_relative", "C:evil.txt"),
                          ("unc", "\\\\server\\share\\evil.txt"), ("device_path", "\\\\.\\PhysicalDrive0"),
                          ("device", "sub/CON.txt"), ("device_bare", "nul"), ("stream", "good.txt:hidden"),
                          ("dots_only", "sub/.../evil.txt"), ("trailing_dot", "evil.txt.")]:
        write_zip(at(f"hostile_{fixture}.zip"), [("good.txt", b"good"), (name, b"evil")])

    # Damaged and refused archives.
    write_zip(at("bomb.zip"), [("good.txt", b"good"), ("zeros.bin", bytes(200 << 20))])
    write_zip(at("lying_bomb.zip"), [("zeros.bin", bytes(10 << 20))])
    write(at("lying_bomb.zip"), set_central_field(read(at("lying_bomb.zip")), 0, 24, "<I", 1000))
    stored = read(at("stored.zip"))
    write(at("crc.zip"), patched(stored, b"bravo", b"brava"))
    write(at("truncated.zip"), stored[:central_entries(stored)[1] + 20])
    end = stored.rfind(b"PK\x05\x06")
    write(at("truncated_directory.zip"), stored[:central_entries(stored)[1] + 20] + stored[end:])
    write(at("damaged_directory.zip"), patched(stored, b"PK\x01\x02", b"PK\x01\x09", 2))
    write(at("not_a_zip.zip"), pattern_bytes(5000))
    write(at("encrypted.zip"), set_central_field(stored, 0, 8, "<H", 1))
    write_zip(at("bzip2.zip"), COMMON[:1], zipfile.ZIP_BZIP2)
    with zipfile.ZipFile(at("many_entries.zip"), "w", zipfile.ZIP_STORED) as archive:
        for i in range(100_001):
            archive.writestr(f"{i}", b"")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    arguments = parser.parse_args()
    target = os.path.abspath(arguments.dir)
    # Made beside the target and renamed into place, so a test never sees half the set.
    work = tempfile.mkdtemp(dir=os.path.dirname(target))
    make_all(work)
    shutil.rmtree(target, ignore_errors=True)
    os.rename(work, target)


if __name__ == "__main__":
    main()
