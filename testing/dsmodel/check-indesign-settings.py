#!/usr/bin/env python3
"""check-indesign-settings.py DSMODEL CORPUS_DIR

Reads each InDesign document of the corpus that has an IDML twin (the same
name under idml/) and the twin itself with `dsmodel --json`, and compares
the document settings both readers fill ("settings": preferences, named
grids, custom stroke styles, XML preferences, export preferences). The XML
tags and PagesPerDocument, which the package reader does not keep, are
compared with the twin's XML/Tags.xml and Resources/Preferences.xml. Numbers
agree within 0.001. Exits 0 when all agree (or the corpus is absent).
"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

# Values the two formats do not share, left out of the comparison.
NOT_SHARED = {
    # The reader of InDesign documents always shows the pasteboard margins
    # of a new document (-1 and 72); a package keeps the stored ones.
    "pasteboardPreference": "forced to -1 and 72 by the InDesign reader",
    # An InDesign document stores a numbering-style code, a package an
    # enumeration.
    "footnoteOption.FootnoteNumberingStyle": "a numbering-style code against an enumeration",
    # A named grid object of these documents holds no grid data; a package
    # writes the defaults out.
    "namedGrids.grid data": "no grid data in the .indd grid objects",
}

# Groups a document does not store (its version keeps them elsewhere), so
# that the reader keeps the defaults there while the package has values.
ABSENT_IN_INDD = {
    "simpleidml-4-pages.indd": ["htmlExportPreference", "ePubExportPreference"],  # no packets 137753, 137754
    "simpleidml-article-1photo.indd": ["footnoteOption"],  # no packet 10272
}


def settings(dsmodel, path):
    out = subprocess.run([dsmodel, path, "--json"], capture_output=True, text=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    if out.returncode != 0:
        raise RuntimeError(f"dsmodel failed on {path}: {out.returncode}")
    return json.loads(out.stdout)["model"]["settings"]


def same(a, b):
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= 0.001
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(same(x, y) for x, y in zip(a, b))
    if isinstance(a, dict) and isinstance(b, dict):
        return a.keys() == b.keys() and all(same(a[k], b[k]) for k in a)
    return a == b


def plain(name):
    return name[4:] if name.startswith("$ID/") else name


def twin_extras(path):
    with zipfile.ZipFile(path) as package:
        preferences = ET.fromstring(package.read("Resources/Preferences.xml"))
        tags = ET.fromstring(package.read("XML/Tags.xml")) if "XML/Tags.xml" in package.namelist() else None
    pages = int(next(preferences.iter("DocumentPreference")).get("PagesPerDocument", "0"))
    tag_list = []
    if tags is not None:
        for tag in tags.iter("XMLTag"):
            color = tag.find("Properties/TagColor")
            tag_list.append((tag.get("Name", ""), color.text if color is not None else ""))
    return pages, sorted(tag_list)


def main():
    dsmodel, corpus = sys.argv[1], sys.argv[2]
    indd = os.path.join(corpus, "indd")
    if not os.path.isdir(indd):
        print("corpus absent: skipped")
        return 0
    failures = 0
    compared = 0
    for name in sorted(os.listdir(indd)):
        twin = os.path.join(corpus, "idml", name[:-5] + ".idml")
        if not name.endswith(".indd") or not os.path.exists(twin):
            continue
        compared += 1
        ours = settings(dsmodel, os.path.join(indd, name))
        theirs = settings(dsmodel, twin)
        pages, tags = twin_extras(twin)
        skipped = set(ABSENT_IN_INDD.get(name, []))
        problems = []
        for group, value in theirs.items():
            if group in skipped or group in NOT_SHARED or group == "xmlTags":
                continue
            mine = ours.get(group)
            if group == "namedGrids":
                mine = [grid["Name"] for grid in mine]
                value = [grid["Name"] for grid in value]
            elif isinstance(value, dict):
                mine = {k: v for k, v in mine.items() if f"{group}.{k}" not in NOT_SHARED and k in value}
                value = {k: v for k, v in value.items() if f"{group}.{k}" not in NOT_SHARED}
            if not same(mine, value):
                problems.append(f"{group}\n  indd: {mine}\n  idml: {value}")
        if ours["documentPreference"].get("PagesPerDocument") != pages:
            problems.append(f"PagesPerDocument: indd {ours['documentPreference'].get('PagesPerDocument')}, idml {pages}")
        our_tags = sorted((tag["Name"], str(tag["TagColor"]).replace(" ", "")) for tag in ours["xmlTags"])
        if our_tags != tags:
            problems.append(f"xmlTags\n  indd: {our_tags}\n  idml: {tags}")
        for problem in problems:
            print(f"{name}: {problem}")
        failures += len(problems)
        print(f"{name}: compared {len(theirs) - len(skipped)} setting groups, {len(our_tags)} XML tags")
    if compared == 0:
        print("no InDesign document with an IDML twin")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
