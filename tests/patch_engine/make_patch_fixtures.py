#!/usr/bin/env python3
"""Makes the patch engine's test cases with xdelta3: for each case a folder holding "old",
"new" and "patch", the patch made by xdelta3 from old to new. The engine's tests apply each
patch to a copy of "old" and expect "new", byte for byte.

    make_patch_fixtures.py --xdelta3 PATH --out FOLDER
"""

import argparse
import random
import shutil
import subprocess
import sys
from pathlib import Path

# Text the small case inserts; the tests find it in the patch's data section to damage it.
MARKER = b"INSERTED-BY-THE-NEW-VERSION"


def random_bytes(seed, size):
    return random.Random(seed).randbytes(size)


def edited(data, seed, every, width=40):
    """Data with bytes overwritten, inserted and removed at scattered places."""
    rng = random.Random(seed)
    out = bytearray()
    at = 0
    while at < len(data):
        step = min(every, len(data) - at)
        out += data[at:at + step]
        at += step
        kind = rng.randrange(3)
        if kind == 0:
            out[-width:] = rng.randbytes(min(width, len(out)))
        elif kind == 1:
            out += rng.randbytes(rng.randrange(1, width))
        else:
            at += rng.randrange(1, width)
    return bytes(out)


def shuffled_blocks(data, seed, block):
    """The data's blocks in another order, some repeated, a few edited."""
    rng = random.Random(seed)
    blocks = [data[i:i + block] for i in range(0, len(data), block)]
    picked = [rng.choice(blocks) for _ in range(len(blocks))]
    return edited(b"".join(picked), seed + 1, block)


def repeated_chunks(data, seed, chunks, count):
    """Chunks of the data taken again and again, in turn, between a few new bytes: the same
    addresses recur, which encoders code through their address cache."""
    rng = random.Random(seed)
    starts = [i * (len(data) // chunks) + 17 * i for i in range(chunks)]
    return b"".join(data[starts[k % chunks]:starts[k % chunks] + 64] + rng.randbytes(3)
                    for k in range(count))


def cases():
    old_text = b"".join(b"line %d of the old version of the file\n" % i for i in range(400))
    new_text = old_text.replace(b"line 200 ", b"line 200 " + MARKER + b" ")
    base = random_bytes(1, 300 * 1024)
    big = random_bytes(2, 2 * 1024 * 1024)
    repeats = (bytes(100000) + b"abc" * 20000 + b"0123456789" * 5000 + bytes([7]) * 70000
               + random_bytes(3, 4000) * 8)
    # name: (old or None for a patch without a source, new, extra xdelta3 arguments)
    return {
        "small_edit": (old_text, new_text, []),
        "empty_source": (b"", random_bytes(4, 5000), []),
        "empty_target": (random_bytes(5, 3000), b"", []),
        "both_empty": (b"", b"", []),
        "identical": (base, base, []),
        "multi_window": (base, edited(base, 6, 10 * 1024), ["-W", "16384"]),
        "many_windows": (big, edited(big, 7, 20 * 1024), ["-W", "16384", "-B", "524288"]),
        "moved_blocks": (big, shuffled_blocks(big, 8, 64 * 1024), []),
        "repeated_chunks": (base, repeated_chunks(base, 12, 12, 3000), []),
        "runs_and_repeats": (random_bytes(9, 1000), repeats, ["-W", "65536"]),
        "no_source": (None, repeats + new_text, ["-W", "65536"]),
        "no_checksum": (old_text, new_text, ["-n"]),
        "secondary_djw": (base, edited(base, 10, 10 * 1024), ["-S", "djw"]),
        "secondary_lzma": (base, edited(base, 11, 10 * 1024), ["-S", "lzma"]),
    }


def make_case(xdelta3, folder, old, new, arguments):
    folder.mkdir(parents=True)
    (folder / "new").write_bytes(new)
    command = [xdelta3, "-e", "-f"]
    if "-S" not in arguments:
        command += ["-S", "none"]
    command += arguments
    if old is not None:
        (folder / "old").write_bytes(old)
        command += ["-s", str(folder / "old")]
    command += [str(folder / "new"), str(folder / "patch")]
    subprocess.run(command, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--xdelta3", required=True)
    parser.add_argument("--out", required=True, type=Path)
    options = parser.parse_args()
    if shutil.which(options.xdelta3) is None:
        sys.exit(f"xdelta3 not found at {options.xdelta3}: install the Debian package xdelta3")
    shutil.rmtree(options.out, ignore_errors=True)
    for name, (old, new, arguments) in cases().items():
        make_case(options.xdelta3, options.out / name, old, new, arguments)
    print(f"made {len(cases())} patch cases in {options.out}")


if __name__ == "__main__":
    main()
