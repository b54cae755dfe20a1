#!/usr/bin/env python3
"""Writes the seeds of ardix_fuzz_affinity_read into FOLDER: a small
document of one master and one spread with a rectangle, a curve and a text
frame, stored plain and as a Zstandard frame, and the shared Affinity
Designer samples (SHARED/afdesign) as they are and with their zlib bodies
inflated and wrapped again, plain and as a Zstandard frame (with the zstd
command, when installed).

    python3 fuzz/make-affinity-seeds.py FOLDER SHARED
"""

import pathlib
import shutil
import struct
import subprocess
import sys
import zlib


def tag(name):
    return name.encode("latin-1")[::-1]


def counted(name, text):
    data = text.encode() + b"\0"
    return tag(name) + struct.pack("<i", len(data)) + data


def document():
    out = tag("SK\xff\0") + b"\0\0" + tag("Pers") + bytes([0, 0, 9, 0, 0, 0, 0])
    out += tag("Majr") + struct.pack("<i", 2) + tag("Minr") + struct.pack("<i", 1)
    out += counted("Prod", "Affinity Publisher 2.1") + counted("Date", "2026")
    out += tag("DPI ") + struct.pack("<d", 300)
    out += tag("MpCh") + struct.pack("<i", 1) + tag("PagF") + b"\1" + tag("Chld") + struct.pack("<i", 1)
    for _ in range(2):
        out += tag("CLiT") + bytes([1, 0, 0xB1]) + tag("Bitm") + tag("Bitm")
    out += tag("ShpN") + tag("ShpB") + struct.pack("<4d", 0, 0, 1000, 500)
    out += tag("BFCr") + tag("BFFl") + struct.pack("<ii", 0, 0x100) + tag("RGBA") + tag("_col")
    out += struct.pack("<5f", 1, 0, 0, 1, 0)
    out += tag("PCrv") + tag("CvsB") + struct.pack("<4d", 0, 0, 100, 100) + tag("PCvD") + tag("Data")
    out += bytes([1] * 5) + bytes([1, 1, 2, 2, 1]) + struct.pack("<i", 4)
    for x, y in ((10, 20), (10, 0), (100, 50), (100, 100)):
        out += b"\4\4" + struct.pack("<2d", x, y)
    out += tag("LICr") + tag("RGBA") + tag("_col") + struct.pack("<5f", 0, 0, 1, 1, 0) + tag("Wght") + struct.pack("<d", 4)
    out += tag("TxtF") + tag("FrmB") + struct.pack("<4d", 0, 0, 500, 500) + tag("Blok") + struct.pack("<i", 1)
    out += counted("Utf8", "Hello") + tag("PAtt") + struct.pack("<i", 0) + tag("Indx") + struct.pack("<i", 6)
    out += tag("BFCr") + tag("FilN")
    return out


def container(data, compressed):
    body = data
    if compressed:
        if shutil.which("zstd") is None:
            return None
        body = subprocess.run(["zstd", "-q", "-c"], input=data, stdout=subprocess.PIPE, check=True).stdout
    head = bytearray(76)
    head[0:4] = struct.pack("<I", 0x414BFF00)
    head[8:12] = tag("Prsn")
    head[12:16] = b"#Inf"
    head[72:76] = b"#Fil"
    table = 76 + len(body)
    head[16:20] = struct.pack("<i", table)
    header = bytearray(64)
    header[0:4] = b"#FT4"
    header[28:32] = struct.pack("<I", len(data))
    return bytes(head) + body + bytes(header)


def main():
    folder = pathlib.Path(sys.argv[1])
    shared = pathlib.Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    bodies = {"fixture": document()}
    for sample in sorted((shared / "afdesign").glob("*.afdesign")):
        raw = sample.read_bytes()
        (folder / sample.name).write_bytes(raw)
        table = struct.unpack("<i", raw[16:20])[0]
        try:
            bodies[sample.stem] = zlib.decompressobj().decompress(raw[76:table])
        except zlib.error:
            continue
    for name, data in bodies.items():
        for compressed in (False, True):
            wrapped = container(data, compressed)
            if wrapped is not None:
                (folder / f"{name}-{'zstd' if compressed else 'plain'}.afpub").write_bytes(wrapped)


if __name__ == "__main__":
    main()
