#!/usr/bin/env python3
"""Checks that a stripped PE image names its debug file in .gnu_debuglink,
by file name and with the CRC32 of that file's contents, as gdb checks it.

    debuglink_check.py IMAGE DEBUG_FILE
"""
import os
import struct
import sys
import zlib


def section(image, wanted):
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", image, pe + 6)
    table = pe + 24 + optional_size
    strings = struct.unpack_from("<I", image, pe + 12)[0] + 18 * struct.unpack_from("<I", image, pe + 16)[0]
    for i in range(sections):
        raw_name, _, _, size, offset = struct.unpack_from("<8sIIII", image, table + 40 * i)
        name = raw_name.rstrip(b"\0")
        if name.startswith(b"/"):  # a long name, in the string table
            start = strings + int(name[1:])
            name = image[start:image.index(b"\0", start)]
        if name == wanted:
            return image[offset:offset + size]
    return None


def main(image_path, debug_path):
    with open(image_path, "rb") as f:
        link = section(f.read(), b".gnu_debuglink")
    if link is None:
        sys.exit(f"{image_path}: no .gnu_debuglink section")
    name = link[:link.index(b"\0")].decode()
    crc_at = (len(name) + 1 + 3) // 4 * 4
    (crc,) = struct.unpack_from("<I", link, crc_at)
    with open(debug_path, "rb") as f:
        actual = zlib.crc32(f.read())
    if name != os.path.basename(debug_path) or crc != actual:
        sys.exit(f"{image_path} links {name} with CRC {crc:08x}; {debug_path} has CRC {actual:08x}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: debuglink_check.py IMAGE DEBUG_FILE")
    main(sys.argv[1], sys.argv[2])
