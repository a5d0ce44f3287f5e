#!/usr/bin/env python3
"""Writes the set at IMAGE as the archives the shell-level tests and the benchmark read, into
DIR: set.zip (a readme and the set, deflated), split.zip (one member a disk, diskA.d88 to
diskC.d88), set.d88.gz, and sjis.lzh (the set as one member stored (-lh0-, header level 0)
under the Shift_JIS name セット.d88). Python's standard library only; the unit tests make
their own archives in code (tests/ArchiveFixtures.cpp).

Usage: tests/make_archives.py IMAGE DIR
"""
import gzip
import os
import struct
import sys
import zipfile


def crc16(data):
    """The CRC LZH stores for a member's data (CRC-16/ARC)."""
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def stored_lzh(name, data):
    """One member at header level 0, stored, then the archive's end."""
    header = (b"-lh0-" + struct.pack("<IIHHBB", len(data), len(data), 0, 0x2821, 0x20, 0) +
              bytes([len(name)]) + name + struct.pack("<H", crc16(data)))
    return bytes([len(header), sum(header) & 0xFF]) + header + data + b"\0"


def main():
    image, out = sys.argv[1], sys.argv[2]
    data = open(image, "rb").read()
    disks, at = [], 0
    while at + 0x20 <= len(data):
        size = struct.unpack_from("<I", data, at + 0x1C)[0]
        if size == 0:
            break
        disks.append(data[at:at + size])
        at += size
    os.makedirs(out, exist_ok=True)
    with zipfile.ZipFile(os.path.join(out, "set.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("readme.txt", b"the set\n")
        archive.writestr("set.d88", data)
    with zipfile.ZipFile(os.path.join(out, "split.zip"), "w", zipfile.ZIP_DEFLATED) as archive:
        for letter, disk in zip("ABC", disks):
            archive.writestr("disk%s.d88" % letter, disk)
    with open(os.path.join(out, "set.d88.gz"), "wb") as file:
        file.write(gzip.compress(data))
    with open(os.path.join(out, "sjis.lzh"), "wb") as file:
        file.write(stored_lzh("セット.d88".encode("cp932"), data))


if __name__ == "__main__":
    main()
