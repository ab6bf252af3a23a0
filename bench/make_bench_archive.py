#!/usr/bin/env python3
"""Writes the archive the unpacking benchmark reads: about 1 GiB of deflated data in a few
thousand files of mixed sizes across fifty folders, content that deflate shrinks by about a
quarter, as packages of game data do.

    make_bench_archive.py ARCHIVE [SIZE_MIB]
"""
import os
import random
import sys
import zipfile

SYMBOLS = bytes(range(0x20, 0x60)) * 4  # 64 symbols: 6 bits of entropy in each byte


def main():
    path = sys.argv[1]
    target = (int(sys.argv[2]) if len(sys.argv) > 2 else 1024) << 20
    unpacked_target = target * 4 // 3
    rng = random.Random(1)
    total, index = 0, 0
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as archive:
        while total < unpacked_target:
            size = rng.randint(2 << 20, 24 << 20) if rng.random() < 0.05 else rng.randint(1 << 10, 400 << 10)
            data = os.urandom(size).translate(SYMBOLS)
            archive.writestr(f"d{index % 50:02}/f{index:05}.dat", data)
            total += size
            index += 1
    print(f"  archive: {index} files, {total / 2**30:.2f} GiB unpacked, "
          f"{os.path.getsize(path) / 2**30:.2f} GiB packed")


if __name__ == "__main__":
    main()
