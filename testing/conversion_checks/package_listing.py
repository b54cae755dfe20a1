#!/usr/bin/env python3
"""Prints a normalised listing of a conversion's output folder: each IDML
entry's name with a digest of its bytes (generated dates and XMP ids
masked), and each other file's name with a digest. Two builds that convert
a document to the same listing made the same package. With a mask, that
path (the folder the conversion ran in) reads as ROOT wherever it occurs,
so that listings made in different folders compare."""
import hashlib
import os
import re
import sys
import zipfile

DATE = re.compile(rb'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[^"<]*')
# The edition that opens the documents of each corpus folder.
EDITIONS = {
    "pdf": "ardix",
    "idml": "belvo",
    "indd": "belvo",
    "qxp": "cantry",
    "ai": "dorlen",
    "bmp": "evrith",
    "gif": "evrith",
    "jp2": "evrith",
    "jpeg": "evrith",
    "mpo": "evrith",
    "png": "evrith",
    "psd": "evrith",
    "pub": "evrith",
    "tiff": "evrith",
}

IDS = re.compile(rb'xmp\.iid:[0-9a-fA-F-]+|xmp\.did:[0-9a-fA-F-]+|uuid:[0-9a-fA-F-]+')


def listing(root, mask=None):
    def normalised(data):
        if mask:
            data = data.replace(mask, b'ROOT')
        return IDS.sub(b'ID', DATE.sub(b'DATE', data))

    lines = []
    for folder, subfolders, files in os.walk(root):
        subfolders.sort()
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, root)
            if name.endswith('.idml'):
                with zipfile.ZipFile(path) as package:
                    for entry in package.infolist():
                        data = normalised(package.read(entry.filename))
                        lines.append(f"{relative}:{entry.filename} {hashlib.sha1(data).hexdigest()}")
            else:
                with open(path, 'rb') as handle:
                    data = normalised(handle.read()) if mask else handle.read()
                    lines.append(f"{relative} {hashlib.sha1(data).hexdigest()}")
    return lines


if __name__ == '__main__':
    print("\n".join(listing(sys.argv[1])))
