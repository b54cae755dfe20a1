#!/usr/bin/env python3
"""Word recall and precision of the text of converted PDFs against pdftotext,
and the share of characters left as the unmapped-glyph mark "~".

    word_recall.py --ardix PROGRAM FILE.pdf ...

Each PDF is converted with PROGRAM (ardix -convertToIDML) into a temporary
folder. The words of the package's stories (Content text, split at white
space, at paragraph and line breaks) and the words of `pdftotext -enc UTF-8`
are compared as multisets after NFKC normalisation, with punctuation at
either end of a word taken off: recall is the share of pdftotext's words the
package holds, precision the share of the package's words pdftotext holds.
"tilde" is the share of the package's non-space characters that are "~"
beyond the ones pdftotext finds too.
"""

import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree as ET
import zipfile
from collections import Counter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import word_attribute_check as check  # noqa: E402

EDGE = re.compile(r"^[\W_]+|[\W_]+$")


def words_of(text):
    out = Counter()
    for word in unicodedata.normalize("NFKC", text).split():
        word = EDGE.sub("", word)
        if word:
            out[word] += 1
    return out


def story_text(package):
    parts = []
    with zipfile.ZipFile(package) as archive:
        for name in archive.namelist():
            if not (name.startswith("Stories/") and name.endswith(".xml")):
                continue
            for element in ET.fromstring(archive.read(name)).iter():
                tag = check.local_name(element.tag)
                if tag == "Content":
                    parts.append(element.text or "")
                elif tag in ("Br", "ParagraphStyleRange"):
                    parts.append("\n")
            parts.append("\n")
    return "".join(parts)


def pdftotext(pdf):
    result = subprocess.run(["pdftotext", "-enc", "UTF-8", pdf, "-"], capture_output=True,
                            check=False, timeout=600)
    return result.stdout.decode("utf-8", "replace")


def measure(ours_text, reference_text):
    ours, reference = words_of(ours_text), words_of(reference_text)
    common = sum((ours & reference).values())
    recall = common / sum(reference.values()) if reference else 1.0
    precision = common / sum(ours.values()) if ours else (1.0 if not reference else 0.0)
    characters = sum(1 for character in ours_text if not character.isspace())
    tildes = max(0, ours_text.count("~") - reference_text.count("~"))
    return recall, precision, tildes / characters if characters else 0.0, sum(reference.values())


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ardix", required=True)
    parser.add_argument("--keep", help="convert into this folder and keep the packages")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args(argv)
    if shutil.which("pdftotext") is None:
        sys.stderr.write("pdftotext is not installed\n")
        return 77
    recalls, precisions = [], []
    print("%-48s %7s %7s %7s %7s" % ("file", "words", "recall", "precis", "tilde"))
    with tempfile.TemporaryDirectory() as temporary:
        folder = options.keep or temporary
        os.makedirs(folder, exist_ok=True)
        for pdf in options.files:
            name = os.path.basename(pdf)[-48:]
            package = check.convert(options.ardix, pdf, folder)
            if package is None:
                print("%-48s not converted" % name)
                continue
            recall, precision, tilde, count = measure(story_text(package), pdftotext(pdf))
            if count == 0:
                print("%-48s no text" % name)
                continue
            recalls.append(recall)
            precisions.append(precision)
            print("%-48s %7d %7.3f %7.3f %6.2f%%" % (name, count, recall, precision, 100 * tilde))
            sys.stdout.flush()
    if recalls:
        print("%-48s %7s %7.3f %7.3f" % ("median", "", statistics.median(recalls),
                                         statistics.median(precisions)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
