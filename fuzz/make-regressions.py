#!/usr/bin/env python3
"""Writes regression inputs for the fuzz replay.

    make-regressions.py OUT_FOLDER [CORPUS_FOLDER]

Without a corpus folder: the hand-made inputs kept in fuzz/regressions/.
With one: damaged copies of shared sample documents, each changed where a
reader once trusted a count or a size from the file (the samples themselves
never enter the repository). A sample that is absent or not the expected
file is passed over with a note on standard error.
"""

import hashlib
import struct
import sys
from pathlib import Path


def be16(value):
    return struct.pack(">H", value & 0xFFFF)


def be32(value):
    return struct.pack(">I", value & 0xFFFFFFFF)


def photoshop_layer_bounds_overflow():
    """A Photoshop file at 1 dpi whose layers' sizes, scaled by 72 / 1 to
    points, no 32-bit number holds (and whose bounds' difference does not
    fit one either)."""
    header = b"8BPS" + be16(1) + bytes(6) + be16(3) + be32(2) + be32(3) + be16(8) + be16(3)
    # Resolution information: 1 dpi across and down.
    resolution = be32(1 << 16) + be16(1) + be16(1) + be32(1 << 16) + be16(1) + be16(1)
    resources = b"8BIM" + be16(1005) + b"\0\0" + be32(len(resolution)) + resolution

    def layer(top, left, bottom, right, name):
        record = be32(top) + be32(left) + be32(bottom) + be32(right) + be16(0)
        record += b"8BIMnorm" + b"\xff\0\0\0"
        pascal = bytes([len(name)]) + name
        pascal += bytes(-len(pascal) % 4)
        extra = be32(0) + be32(0) + pascal
        return record + be32(len(extra)) + extra

    records = layer(0, 0, 100_000_000, 100_000_000, b"Wide") + layer(
        -2_000_000_000, -2_000_000_000, 2_000_000_000, 2_000_000_000, b"Huge")
    info = be16(2) + records
    info += bytes(len(info) % 2)
    section = be32(len(info)) + info + be32(0)
    image = be16(0) + bytes(18)
    return header + be32(0) + be32(len(resources)) + resources + be32(len(section)) + section + image


def compound_stream_places(data, name):
    """The file offsets of the bytes of the compound file's first stream
    called name, in stream order (empty when there is none)."""
    u16 = lambda at: struct.unpack_from("<H", data, at)[0]
    u32 = lambda at: struct.unpack_from("<I", data, at)[0]
    sector_size = 1 << u16(30)
    mini_size = 1 << u16(32)
    cutoff = u32(56)

    def sector(index):
        return 512 + index * sector_size

    fat = []
    for index in range(u32(44)):
        at = sector(u32(76 + 4 * index))
        fat += struct.unpack_from("<%dI" % (sector_size // 4), data, at)

    def chain(start):
        places = []
        while start < 0xFFFFFFFA and len(places) < len(fat) * sector_size:
            places += range(sector(start), sector(start) + sector_size)
            start = fat[start]
        return places

    directory = chain(u32(48))
    entries = []
    for at in range(0, len(directory) // 128):
        entry = bytes(data[directory[at * 128 + k]] for k in range(128))
        length = struct.unpack_from("<H", entry, 64)[0]
        entries.append((entry[:max(length - 2, 0)].decode("utf-16le", "replace"), entry[66],
                        struct.unpack_from("<I", entry, 116)[0], struct.unpack_from("<I", entry, 120)[0]))
    root = entries[0]
    for entry_name, kind, start, size in entries:
        if kind != 2 or entry_name != name:
            continue
        if size >= cutoff:
            return chain(start)[:size]
        ministream = chain(root[2])
        minifat_places = chain(u32(60))
        minifat = [u32(minifat_places[k]) for k in range(0, len(minifat_places), 4)]
        places = []
        while start < 0xFFFFFFFA and len(places) < size:
            places += ministream[start * mini_size:(start + 1) * mini_size]
            start = minifat[start]
        return places[:size]
    return []


def patch_file(*places):
    """A change writing each value (bytes) at its offset in the file, given
    as offset, value, offset, value, ..."""

    def change(data):
        for offset, value in zip(places[::2], places[1::2]):
            data[offset:offset + len(value)] = value
        return bytes(data)

    return change


def publisher_page_counts(value):
    """A change of the "Contents" stream of a Publisher file: every record's
    page-entry count (field 1, a 32-bit value, right before the page list of
    field 2) becomes value."""

    def change(data):
        places = compound_stream_places(data, "Contents")
        contents = bytes(data[place] for place in places)
        at = contents.find(b"\x01\x20")
        while at >= 0:
            if contents[at + 6:at + 8] in (b"\x02\x90", b"\x02\xa0"):
                for index, byte in enumerate(struct.pack("<I", value)):
                    data[places[at + 2 + index]] = byte
            at = contents.find(b"\x01\x20", at + 1)
        return bytes(data)

    return change


# Name of the damaged copy: (sample, its SHA-256, the change).
DAMAGED = {
    # A settings-record count of 2^31 - 1 (the record at 10167, its count
    # after the 4-byte length), and the link that ends the records' block
    # (block 40, bytes 9984-10239) naming that block again, so that the
    # records run in a circle and never reach the file's end: the records
    # were stepped over for minutes.
    "quark-settings-count-huge.qxd": (
        "qxp/qxp40win-linked_texts.qxd",
        "3b2d8cf1e80c5a6895fe9552690a30bc3a3bdd1843630be8518c5d705f3327d9",
        patch_file(10171, struct.pack("<I", 0x7FFFFFFF), 10236, struct.pack("<I", 40))),
    # A linked text box whose item block ends in a damaged record (0xFF at
    # 22084-22087): the box was tied to its story's thread, then dropped
    # with the block, and threading the story followed the freed box.
    "quark-dropped-linked-box.qxd": (
        "qxp/qxp40win-linked_texts.qxd",
        "3b2d8cf1e80c5a6895fe9552690a30bc3a3bdd1843630be8518c5d705f3327d9",
        patch_file(22084, b"\xff" * 4)),
    # A page's first margin (a 16.16 number from 18093, big-endian) of
    # 0x800000B1: taking the margins' bias from it overflowed 32 bits.
    "quark-page-margin-overflow.qxd": (
        "qxp/qxp40mac-formatting.qxd",
        "e4e8e1f4ce98f312c92c2dcd6968a343025c5ca594da351f574dd70b88c527ac",
        patch_file(18093, b"\x80\x00\x00")),
    # Page counts of 2^31 - 1: spreads were made until memory ran out.
    "publisher-page-count-huge.pub": (
        "pub/libmspub-14.0-REG-TXT1-pub2010.pub",
        "533635baf3ad887bd2e78ab03c3221fd0d08872aa2b67a99d67a4a2f198a2b50",
        publisher_page_counts(0x7FFFFFFF)),
}

HAND_MADE = {
    "photoshop-layer-bounds-overflow.psd": photoshop_layer_bounds_overflow,
}


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    out = Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)
    if len(sys.argv) < 3:
        for name, make in HAND_MADE.items():
            (out / name).write_bytes(make())
        return
    corpus = Path(sys.argv[2])
    for name, (source, digest, change) in DAMAGED.items():
        path = corpus / source
        if not path.is_file():
            print(f"{source}: absent, {name} not written", file=sys.stderr)
            continue
        data = path.read_bytes()
        if hashlib.sha256(data).hexdigest() != digest:
            print(f"{source}: not the expected file, {name} not written", file=sys.stderr)
            continue
        (out / name).write_bytes(change(bytearray(data)))


if __name__ == "__main__":
    main()
