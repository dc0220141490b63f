#!/usr/bin/env python3
"""Seeds for lz_decoder_fuzz: the packed data of every file entry of the archives given,
each prefixed with the target's 4-byte control header (version 29, one file, its size).
Usage: make_seeds.py OUTDIR ARCHIVE..."""
import os
import struct
import sys

MARKER = b"Vek!\x1a\x07\x00"


def entries(blob):
    pos = blob.find(MARKER)
    if pos < 0:
        return
    pos += len(MARKER)
    while pos + 7 <= len(blob):
        _crc, kind, flags, size = struct.unpack_from("<HBHH", blob, pos)
        if size < 7:
            return
        packed = 0
        if kind in (0x74, 0x7A) or flags & 0x8000:
            packed = struct.unpack_from("<I", blob, pos + 7)[0]
        if kind == 0x74 and size >= 32:
            unpacked = struct.unpack_from("<I", blob, pos + 11)[0]
            method = blob[pos + 25]
            if method != 0x30 and packed:
                yield blob[pos + size:pos + size + packed], unpacked
        if kind == 0x7B:
            return
        pos += size + packed


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    n = 0
    for name in sys.argv[2:]:
        with open(name, "rb") as f:
            blob = f.read()
        for data, unpacked in entries(blob):
            size = min(unpacked, 0x7FFFF)
            head = bytes([0, size & 0xFF, (size >> 8) & 0xFF, (size >> 16) & 0xFF])
            with open(os.path.join(out, "seed%03d" % n), "wb") as f:
                f.write(head + data[:60000])
            n += 1
    print("%d seeds in %s" % (n, out))


main()
