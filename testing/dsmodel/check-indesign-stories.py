#!/usr/bin/env python3
"""check-indesign-stories.py DSMODEL CORPUS_DIR [BELVO SCHEMAS_DIR]

For each InDesign document of the corpus with an IDML twin (the same name
under idml/), `dsmodel --to-idml` writes a package whose
- stories are the twin's by Self, each with the twin's text (Content
  elements, Br as a carriage return);
- character, paragraph, object, table and cell style names are the twin's,
  in order;
- text frames name the twin's ParentStory, PreviousTextFrame and
  NextTextFrame, with its TextColumnFixedWidth and VerticalBalanceColumns;
- swatch, ink, font and layer names are the twin's (as sets: an unnamed
  colour may be written more often than the twin writes it);
- paragraph ranges end at paragraph breaks and apply the twin's paragraph
  and character style names in the twin's order.
With the Belvo edition's program, `belvo -convertToIDML` on copies of every
InDesign document in a temporary folder exits 0 for those with a twin and
1 for the others, which leave no package; with jing, every part of a
written package reports no schema error that the twin's parts do not (both
read as DOMVersion 21.5).
Exits 0 when all agree, 77 without the corpus.
"""

import glob
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conversion_checks"))
from idml_jing import jing_errors  # noqa: E402


STYLE_KINDS = ["CharacterStyle", "ParagraphStyle", "ObjectStyle", "TableStyle", "CellStyle"]


def stories(package):
    found = {}
    for name in package.namelist():
        if not name.startswith("Stories/"):
            continue
        for story in ET.fromstring(package.read(name)).iter("Story"):
            text = []
            for element in story.iter():
                if element.tag == "Content" and element.text:
                    text.append(element.text)
                elif element.tag == "Br":
                    text.append("\r")
            found[story.get("Self")] = "".join(text)
    return found


def styles(package):
    root = ET.fromstring(package.read("Resources/Styles.xml"))
    return {kind: [element.get("Name") for element in root.iter(kind)] for kind in STYLE_KINDS}


# The elements whose Name attributes are compared, by part.
NAMED_ELEMENTS = [
    ("swatches", "Resources/Graphic.xml",
     {"Color", "Swatch", "Tint", "Gradient", "MixedInk", "MixedInkGroup"}),
    ("inks", "Resources/Graphic.xml", {"Ink"}),
    ("fonts", "Resources/Fonts.xml", {"FontFamily", "Font"}),
    ("layers", "designmap.xml", {"Layer"}),
]


def names(package):
    found = {}
    for label, part, tags in NAMED_ELEMENTS:
        root = ET.fromstring(package.read(part))
        found[label] = sorted({element.tag + ":" + element.get("Name") for element in root.iter()
                               if element.tag in tags and element.get("Name") is not None})
    return found


def ranges(package):
    found = {}
    for name in package.namelist():
        if not name.startswith("Stories/"):
            continue
        for story in ET.fromstring(package.read(name)).iter("Story"):
            paragraphs = list(story.iter("ParagraphStyleRange"))
            # A paragraph range other than the last ends with its break.
            broken = []
            for paragraph in paragraphs[:-1]:
                marks = [element.tag for element in paragraph.iter() if element.tag in ("Content", "Br")]
                if marks and marks[-1] != "Br":
                    broken.append(paragraph.get("AppliedParagraphStyle"))

            def names(elements, attribute):
                listed = []
                for element in elements:
                    if not listed or listed[-1] != element.get(attribute):
                        listed.append(element.get(attribute))
                return listed

            found[story.get("Self")] = (names(paragraphs, "AppliedParagraphStyle"),
                                        names(story.iter("CharacterStyleRange"), "AppliedCharacterStyle"),
                                        broken)
    return found


def frames(package):
    found = {}
    for name in package.namelist():
        if not name.startswith("Spreads/"):
            continue
        for frame in ET.fromstring(package.read(name)).iter("TextFrame"):
            preference = frame.find("TextFramePreference")
            fixed = balance = None
            if preference is not None:
                fixed = preference.get("TextColumnFixedWidth")
                balance = preference.get("VerticalBalanceColumns")
            found[frame.get("Self")] = (frame.get("ParentStory"), frame.get("PreviousTextFrame"),
                                        frame.get("NextTextFrame"),
                                        round(float(fixed), 6) if fixed else None, balance)
    return found


def check_conversions(belvo, schemas, corpus, folder, failures):
    """belvo -convertToIDML on copies of every InDesign document."""
    for document in sorted(glob.glob(os.path.join(corpus, "indd", "*.indd"))):
        name = os.path.basename(document)
        stem = name[:-5]
        twin = os.path.join(corpus, "idml", stem + ".idml")
        copy = os.path.join(folder, "convert", name)
        os.makedirs(os.path.dirname(copy), exist_ok=True)
        shutil.copyfile(document, copy)
        run = subprocess.run([belvo, "-convertToIDML", copy], capture_output=True, text=True, timeout=600)
        package = os.path.join(folder, "convert", stem + "_idml", stem + ".idml")
        if not os.path.exists(twin):
            if run.returncode != 1 or os.path.exists(os.path.dirname(package)):
                failures.append(f"{name}: -convertToIDML answered {run.returncode} (1 and no package expected)")
            continue
        if run.returncode != 0 or not os.path.exists(package):
            failures.append(f"{name}: -convertToIDML answered {run.returncode}")
            continue
        if shutil.which("jing") is None or not os.path.isdir(schemas):
            print(f"{name}: converted; jing or the schemas missing, parts not validated")
            continue
        known = jing_errors(schemas, twin, os.path.join(folder, stem + "-twin"))
        found = jing_errors(schemas, package, os.path.join(folder, stem + "-ours"))
        for prefix, messages in found.items():
            for message in sorted(messages - known.get(prefix, set()))[:3]:
                failures.append(f"{name}: jing {prefix}: {message}")
        print(f"{name}: converted, parts validated")


def main():
    dsmodel, corpus = sys.argv[1], sys.argv[2]
    belvo = sys.argv[3] if len(sys.argv) > 3 else None
    schemas = sys.argv[4] if len(sys.argv) > 4 else os.path.join(corpus, "..", "idml-reference", "schemas", "package")
    documents = sorted(glob.glob(os.path.join(corpus, "indd", "*.indd")))
    pairs = [(path, os.path.join(corpus, "idml", os.path.basename(path)[:-5] + ".idml")) for path in documents]
    pairs = [(document, twin) for document, twin in pairs if os.path.exists(twin)]
    if not pairs:
        print("no InDesign documents with an IDML twin; skipped")
        return 77
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        for document, twin in pairs:
            name = os.path.basename(document)
            output = os.path.join(folder, name[:-5] + ".idml")
            run = subprocess.run([dsmodel, document, "--to-idml", output], capture_output=True, text=True)
            if run.returncode != 0 or not os.path.exists(output):
                failures.append(f"{name}: --to-idml answered {run.returncode}")
                continue
            with zipfile.ZipFile(output) as ours, zipfile.ZipFile(twin) as theirs:
                checks = [("stories", stories), ("styles", styles), ("text frames", frames), ("names", names),
                          ("style ranges", ranges)]
                for label, read in checks:
                    mine, expected = read(ours), read(theirs)
                    if mine != expected:
                        failures.append(f"{name}: {label} differ:\n  ours   {mine}\n  twin   {expected}")
            print(f"{name}: stories, styles, text frames, names and style ranges compared")
        if belvo and os.path.exists(belvo):
            check_conversions(belvo, schemas, corpus, folder, failures)
        elif belvo:
            print(f"{belvo} not built; conversions not checked")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
