#!/usr/bin/env python3
"""Checks a built Windows library file without running it: the machine it is built for, its
export table (the seven names at ordinals 1 to 7, undecorated, nothing else), the DLLs it
imports (the expected system DLLs only, so no MinGW runtime DLL has to ship beside it) and the file version
in its version resource.

    check_library_image.py LIBRARY --machine i686|x86_64 --version A.B.C.D
"""

import argparse
import struct
import sys

MACHINES = {"i686": 0x014C, "x86_64": 0x8664}
OPTIONAL_HEADER_MAGIC = {0x014C: 0x10B, 0x8664: 0x20B}  # PE32, PE32+
EXPORTS = {"VuCheckVersion": 1, "VuGetVersion": 2, "VuGetOption": 3, "VuSetOption": 4,
           "VuStopUpdate": 5, "VuAutoUpdate2": 6, "VuAutoUpdate": 7}
# The system DLLs the library may import; anything else would have to ship beside it.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "wininet.dll", "iphlpapi.dll", "msvcrt.dll"}
FIXED_FILE_INFO_SIGNATURE = struct.pack("<I", 0xFEEF04BD)


class Image:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not an MZ executable")
        pe = self.u32(0x3C)
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections = struct.unpack_from("<HH", data, pe + 4)
        optional_size = self.u16(pe + 20)
        optional = pe + 24
        self.magic = self.u16(optional)
        directories = optional + (96 if self.magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<IIII", data, table + 40 * i + 8)
                         for i in range(sections)]

    def u16(self, offset):
        return struct.unpack_from("<H", self.data, offset)[0]

    def u32(self, offset):
        return struct.unpack_from("<I", self.data, offset)[0]

    def offset(self, rva):
        for virtual_size, address, raw_size, raw_offset in self.sections:
            if address <= rva < address + max(virtual_size, raw_size):
                return raw_offset + rva - address
        raise ValueError(f"address {rva:#x} lies in no section")

    def text(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("ascii")

    def exports(self):
        rva, _ = self.directories[0]
        if not rva:
            return {}, 0
        at = self.offset(rva)
        base, functions, names, _, name_table, ordinal_table = struct.unpack_from("<IIIIII", self.data, at + 16)
        found = {}
        for i in range(names):
            name = self.text(self.u32(self.offset(name_table) + 4 * i))
            found[name] = base + self.u16(self.offset(ordinal_table) + 2 * i)
        return found, functions

    def imports(self):
        rva, _ = self.directories[1]
        dlls = []
        at = self.offset(rva) if rva else None
        while at is not None and any(self.data[at:at + 20]):
            dlls.append(self.text(self.u32(at + 12)))
            at += 20
        return dlls

    def file_version(self):
        at = self.data.find(FIXED_FILE_INFO_SIGNATURE)
        if at < 0:
            return None
        most, least = struct.unpack_from("<II", self.data, at + 8)
        return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def problems(image, machine, version):
    found = []
    if image.machine != MACHINES[machine]:
        found.append(f"machine {image.machine:#06x}, expected {MACHINES[machine]:#06x} ({machine})")
    if image.magic != OPTIONAL_HEADER_MAGIC[MACHINES[machine]]:
        found.append(f"optional header magic {image.magic:#x}")
    exports, functions = image.exports()
    if exports != EXPORTS:
        found.append(f"exports {sorted(exports.items(), key=lambda e: e[1])}, expected {sorted(EXPORTS.items(), key=lambda e: e[1])}")
    if functions != len(EXPORTS):
        found.append(f"{functions} exported functions, expected {len(EXPORTS)}")
    foreign = [dll for dll in image.imports() if dll.lower() not in SYSTEM_DLLS]
    if foreign:
        found.append(f"imports DLLs beyond the expected system DLLs: {foreign}")
    if image.file_version() != version:
        found.append(f"file version {image.file_version()}, expected {version}")
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("library")
    parser.add_argument("--machine", choices=sorted(MACHINES), required=True)
    parser.add_argument("--version", required=True)
    arguments = parser.parse_args()
    with open(arguments.library, "rb") as file:
        image = Image(file.read())
    found = problems(image, arguments.machine, arguments.version)
    for problem in found:
        print(f"{arguments.library}: {problem}")
    if found:
        return 1
    print(f"{arguments.library}: {arguments.machine} image, exports {', '.join(EXPORTS)} at "
          f"ordinals 1 to 7, imports {', '.join(image.imports())}, file version {arguments.version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
