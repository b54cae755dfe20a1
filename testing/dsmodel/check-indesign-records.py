#!/usr/bin/env python3
"""check-indesign-records.py DSMODEL CORPUS_DIR

Reads each InDesign document of the corpus that has an IDML twin (the same
name under idml/) and the twin itself with `dsmodel --json`, and compares
the document-level records both readers fill ("records": text variables,
sections, document users, assignments, bullets, the dictionary preference,
the linked-story and linked-page-item options, the index options, the data
merge options and the booklet options). The print preference read from the
document is compared with the twin's PrintPreference attributes, read with
`xmllint --xpath` (skipped when xmllint is missing). Exits 0 when all agree
(or the corpus is absent).
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

# Values the two formats do not share, left out of the comparison.
NOT_SHARED = {
    # The start page of a section is found from the spreads; the section
    # record of a document holds 0.
    "sections.PageStart": "set from the spreads",
    # A package leaves PageNumberStart out of a section that continues its
    # numbering; the document stores 1.
    "sections.PageNumberStart": "absent from a continuing section of a package",
}

# Values of some documents that differ by design: the document holds the
# text shown to the user, the package the key of a built-in name.
LOCALIZED = {
    ("simpleidml-article-1photo.indd", "documentUsers.UserName"): "the document holds the French user name",
    ("simpleidml-4-pages.indd", "assignments.Name"): "the package names the built-in assignment by its key",
    ("jorisros-IDMLlib-example.indd", "assignments.Name"): "the package names the built-in assignment by its key",
}

# Groups a document does not store, so that the reader keeps the defaults
# there while the package has values.
ABSENT_IN_INDD = {
    "simpleidml-4-pages.indd": ["linkedStoryOption", "indexOptions", "printBookletOption"],  # no packets 138514, 77840, 2800
    "jorisros-IDMLlib-example.indd": ["indexOptions", "printBookletOption"],  # no packets 77840, 2800
    "simpleidml-article-1photo.indd": ["linkedStoryOption", "indexOptions", "printBookletOption"],
}

PRINT_FLAGS = ["Collating", "ReverseOrder", "PrintSpreads", "PrintMasterPages", "PrintNonprinting",
               "PrintBlankPages", "PrintGuidesGrids"]
PRINT_NUMBERS = ["Copies", "ScaleWidth", "ScaleHeight", "MarkOffset", "BleedTop", "BleedBottom", "BleedInside",
                 "BleedOutside"]
SEQUENCES = {"All": 0, "Even": 1, "Odd": 2}


def records(dsmodel, path):
    out = subprocess.run([dsmodel, path, "--json"], capture_output=True, text=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    if out.returncode != 0:
        raise RuntimeError(f"dsmodel failed on {path}: {out.returncode}")
    return json.loads(out.stdout)["model"]["records"]


def without(entries, name, keys):
    """The entries of a list with the keys left out that are not compared."""
    left_out = {key.split(".", 1)[1] for key in keys if key.startswith(name + ".")}
    return [{k: v for k, v in entry.items() if k not in left_out} for entry in entries]


def compare(document, ours, theirs):
    failures = []
    for name, value in theirs.items():
        if name == "printPreference" or name in ABSENT_IN_INDD.get(document, []):
            continue
        mine = ours.get(name)
        if isinstance(value, list):
            keys = list(NOT_SHARED) + [key for (doc, key) in LOCALIZED if doc == document]
            mine, value = without(mine, name, keys), without(value, name, keys)
            if name == "textVariables":
                mine, value = sorted(mine, key=str), sorted(value, key=str)
        if mine != value:
            failures.append(f"{document}: {name} differ\n  indd: {mine}\n  idml: {value}")
    return failures


def xpath(xml_file, expression):
    out = subprocess.run(["xmllint", "--xpath", expression, xml_file], capture_output=True, text=True)
    return out.stdout.strip()


def compare_print(document, preference, twin):
    if shutil.which("xmllint") is None:
        return []
    if preference is None:
        return [f"{document}: no print preference"]
    failures = []
    with zipfile.ZipFile(twin) as package, tempfile.TemporaryDirectory() as folder:
        xml_file = os.path.join(folder, "Preferences.xml")
        with open(xml_file, "wb") as out:
            out.write(package.read("Resources/Preferences.xml"))
        expected = {}
        for name in PRINT_FLAGS:
            expected[name] = 1 if xpath(xml_file, f"string(//PrintPreference/@{name})") == "true" else 0
        for name in PRINT_NUMBERS:
            expected[name] = float(xpath(xml_file, f"string(//PrintPreference/@{name})") or "nan")
        expected["Sequence"] = SEQUENCES.get(xpath(xml_file, "string(//PrintPreference/@Sequence)"), -1)
        expected["PaperSize"] = xpath(xml_file, "string(//PrintPreference/Properties/PaperSize)")
    for name, value in expected.items():
        mine = preference.get(name)
        equal = abs(mine - value) <= 0.001 if isinstance(value, float) else mine == value
        if not equal:
            failures.append(f"{document}: PrintPreference {name} differs: indd {mine}, idml {value}")
    return failures


def main():
    dsmodel, corpus = sys.argv[1], sys.argv[2]
    indd = os.path.join(corpus, "indd")
    if not os.path.isdir(indd):
        print("corpus absent: skipped")
        return 0
    failures = []
    for name in sorted(os.listdir(indd)):
        twin = os.path.join(corpus, "idml", name[:-5] + ".idml")
        if not name.endswith(".indd") or not os.path.exists(twin):
            continue
        ours = records(dsmodel, os.path.join(indd, name))
        theirs = records(dsmodel, twin)
        failures += compare(name, ours, theirs)
        failures += compare_print(name, ours["printPreference"], twin)
        print(f"{name}: compared {len(theirs)} record groups and the print preference")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
