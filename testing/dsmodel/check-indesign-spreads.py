#!/usr/bin/env python3
"""check-indesign-spreads.py DSMODEL CORPUS_DIR [SCHEMAS_DIR]

For each InDesign document of the corpus with an IDML twin (the same name
under idml/):
- `dsmodel --json` of both gives the same master spreads, spreads and pages
  by Self (page counts, bounds, transforms within 0.001, applied masters)
  and the same page items (element, layer, visible and locked flags,
  transform, path anchors, children);
- `dsmodel --to-idml` of the document exits 0 and writes a package whose
  spreads, master spreads, pages and page items equal the twin's by Self
  (element, transforms, bounds, path points); with jing, its spread parts
  report no schema error that the twin's do not.
`dsmodel --previews` writes the low-resolution previews the document keeps
(simpleidml-article-1photo: "Lo-Res Previews/default.jpg", a 303 x 360 JPEG
by `identify` where it is installed; the other twins nothing) and answers 0,
or -7 for a folder that does not exist.
Then every InDesign document of the corpus, cut short or with a damaged page,
reads to a status and a report without a sanitizer finding.
Exits 0 when all agree, 77 without the corpus.
"""

import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "conversion_checks"))
from idml_jing import SPREAD_PARTS, jing_errors  # noqa: E402

ITEMS = {"TextFrame", "Rectangle", "GraphicLine", "Polygon", "Oval", "EPSText", "Group"}
failures = []
# Placed images whose size the document itself records.
PICTURES = {"simpleidml-article-1photo.indd": {386: {"Self": 534, "pixels": [303, 360], "ppi": [72.0, 72.0],
                                                      "type": "JPEG"}}}


def fail(name, text):
    failures.append(f"{name}: {text}")


def close(a, b, tolerance=0.001):
    if isinstance(a, list) and isinstance(b, list):
        return len(a) == len(b) and all(close(x, y, tolerance) for x, y in zip(a, b))
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return abs(a - b) <= tolerance
    return a == b


def model_spreads(dsmodel, path):
    run = subprocess.run([dsmodel, path, "--json"], capture_output=True, text=True)
    if run.returncode != 0:
        return None
    return json.loads(run.stdout)["model"]["spreads"]


def flatten(spreads):
    out = {}

    def items(lst):
        for item in lst:
            entry = {key: value for key, value in item.items() if key != "children"}
            entry["children"] = [child["Self"] for child in item["children"]]
            out[f"item {item['Self']}"] = entry
            items(item["children"])

    for kind in ("masterSpreads", "spreads"):
        for spread in spreads[kind]:
            out[f"{kind} {spread['Self']}"] = {"PageCount": spread["PageCount"],
                                              "ItemTransform": spread["ItemTransform"],
                                              "pages": [page["Self"] for page in spread["pages"]],
                                              "items": [item["Self"] for item in spread["items"]]}
            for page in spread["pages"]:
                out[f"page {page['Self']}"] = page
            items(spread["items"])
    return out


def compare_models(name, document, twin):
    for key in sorted(set(document) | set(twin)):
        a, b = document.get(key), twin.get(key)
        # A twin whose linked file is missing knows no pixel size.
        if a and b and a.get("picture") and b.get("picture") and b["picture"]["pixels"] == [0, 0]:
            b = dict(b, picture=dict(b["picture"], pixels=a["picture"]["pixels"]))
        if a is None or b is None:
            fail(name, f"{key} only in the {'twin' if a is None else 'document'}")
        elif set(a) != set(b) or not all(close(a[field], b[field]) for field in a):
            fail(name, f"{key}: {a} against the twin's {b}")


def numbers(text):
    return [float(value) for value in (text or "").split()]


def path_points(element):
    points = []
    for properties in element.findall("Properties"):
        for point in properties.iter("PathPointType"):
            for attribute in ("Anchor", "LeftDirection", "RightDirection"):
                points += numbers(point.get(attribute))
    return points


def package_spreads(archive):
    found = {}
    for name in archive.namelist():
        for folder, kind in (("Spreads/", "Spread"), ("MasterSpreads/", "MasterSpread")):
            if name.startswith(folder) and name.endswith(".xml"):
                for spread in ET.fromstring(archive.read(name)).iter(kind):
                    found[(kind, spread.get("Self"))] = spread
    return found


def collect_items(element, out):
    for child in element:
        if child.tag in ITEMS:
            out[child.get("Self")] = child
        collect_items(child, out)


def compare_packages(name, twin, output):
    before, after = package_spreads(twin), package_spreads(output)
    if set(before) != set(after):
        fail(name, f"spreads {sorted(before)} written as {sorted(after)}")
    for key, spread in before.items():
        other = after.get(key)
        if other is None:
            continue
        pages_in = {page.get("Self"): page for page in spread.iter("Page")}
        pages_out = {page.get("Self"): page for page in other.iter("Page")}
        if set(pages_in) != set(pages_out):
            fail(name, f"{key}: pages {sorted(pages_in)} written as {sorted(pages_out)}")
        for self, page in pages_in.items():
            written = pages_out.get(self)
            for attribute in ("GeometricBounds", "ItemTransform", "MasterPageTransform"):
                if written is not None and page.get(attribute) is not None and \
                        not close(numbers(page.get(attribute)), numbers(written.get(attribute)), 0.01):
                    fail(name, f"page {self} {attribute} {page.get(attribute)} written as {written.get(attribute)}")
        items_in, items_out = {}, {}
        collect_items(spread, items_in)
        collect_items(other, items_out)
        if set(items_in) != set(items_out):
            fail(name, f"{key}: items {sorted(items_in)} written as {sorted(items_out)}")
        for self, item in items_in.items():
            written = items_out.get(self)
            if written is None:
                continue
            if written.tag != item.tag:
                fail(name, f"{item.tag} {self} written as {written.tag}")
            if not close(numbers(item.get("ItemTransform")), numbers(written.get("ItemTransform")), 0.01):
                fail(name, f"{item.tag} {self} ItemTransform {item.get('ItemTransform')} "
                           f"written as {written.get('ItemTransform')}")
            if item.tag != "Group" and not close(path_points(item), path_points(written), 0.01):
                fail(name, f"{item.tag} {self} path differs")


def main():
    dsmodel, corpus = sys.argv[1], sys.argv[2]
    schemas = sys.argv[3] if len(sys.argv) > 3 else os.path.join(corpus, "..", "idml-reference", "schemas", "package")
    documents = sorted(glob.glob(os.path.join(corpus, "indd", "*.indd")))
    if not documents:
        print(f"SKIP: no InDesign documents under {corpus}")
        return 77
    work = tempfile.mkdtemp()
    try:
        for document in documents:
            name = os.path.basename(document)
            twin = os.path.join(corpus, "idml", name[:-5] + ".idml")
            if not os.path.exists(twin):
                continue
            ours, theirs = model_spreads(dsmodel, document), model_spreads(dsmodel, twin)
            if ours is None or theirs is None:
                fail(name, "dsmodel --json failed")
                continue
            compare_models(name, flatten(ours), flatten(theirs))
            for item, picture in PICTURES.get(name, {}).items():
                found = flatten(ours).get(f"item {item}", {}).get("picture")
                if not found or any(found.get(key) != value for key, value in picture.items()):
                    fail(name, f"the picture of item {item} is {found}, expected {picture}")
            out_dir = os.path.join(work, name)
            run = subprocess.run([dsmodel, document, "--to-idml", out_dir], capture_output=True, text=True)
            written = glob.glob(os.path.join(out_dir, "*.idml"))
            if run.returncode != 0 or len(written) != 1:
                fail(name, f"--to-idml exited {run.returncode}")
                continue
            with zipfile.ZipFile(twin) as source, zipfile.ZipFile(written[0]) as output:
                compare_packages(name, source, output)
                if shutil.which("jing") and os.path.isdir(schemas):
                    known = jing_errors(schemas, source, os.path.join(work, name + "-twin"), SPREAD_PARTS)
                    found = jing_errors(schemas, output, os.path.join(work, name + "-out"), SPREAD_PARTS)
                    for prefix, messages in found.items():
                        for message in sorted(messages - known.get(prefix, set()))[:3]:
                            fail(name, f"jing {prefix}: {message}")

        # Low-resolution previews.
        expected_previews = {"simpleidml-article-1photo.indd": {"default.jpg": "JPEG 303x360"}}
        for document in documents:
            name = os.path.basename(document)
            if not os.path.exists(os.path.join(corpus, "idml", name[:-5] + ".idml")):
                continue
            folder = os.path.join(work, "previews-" + name)
            os.makedirs(folder)
            run = subprocess.run([dsmodel, document, "--json", "--previews", folder], capture_output=True, text=True)
            answer = json.loads(run.stdout)["document"].get("previews") if run.stdout.startswith("{") else None
            if answer != 0:
                fail(name, f"--previews answered {answer}")
            previews = os.path.join(folder, "Lo-Res Previews")
            written = sorted(os.listdir(previews)) if os.path.isdir(previews) else []
            wanted = expected_previews.get(name, {})
            if written != sorted(wanted):
                fail(name, f"previews {written}, expected {sorted(wanted)}")
            for file, description in wanted.items():
                if shutil.which("identify") and os.path.exists(os.path.join(previews, file)):
                    shown = subprocess.run(["identify", os.path.join(previews, file)], capture_output=True,
                                           text=True).stdout
                    if description not in shown:
                        fail(name, f"preview {file}: identify says {shown.strip()}")
            run = subprocess.run([dsmodel, document, "--json", "--previews", os.path.join(work, "no-such-folder")],
                                 capture_output=True, text=True)
            answer = json.loads(run.stdout)["document"].get("previews") if run.stdout.startswith("{") else None
            if answer != -7:
                fail(name, f"--previews into a missing folder answered {answer}")

        # Damaged documents: cut short, or with a page of zeros or of
        # scrambled bytes inside. The reader answers a status and its
        # report; the sanitizers find no fault.
        for document in documents:
            name = os.path.basename(document)
            with open(document, "rb") as handle:
                data = handle.read()
            variants = []
            for length in sorted({4096 * 9 + 100, len(data) // 2, len(data) - 4096 - 7}):
                if 0 < length < len(data):
                    variants.append((f"cut at {length}", data[:length]))
            for fraction in (3, 2):
                start = (len(data) // fraction) & ~4095
                if 4096 * 9 <= start < len(data) - 4096:
                    variants.append((f"zeros at {start}", data[:start] + bytes(4096) + data[start + 4096:]))
                    scrambled = bytes((byte * 167 + 13) & 0xFF for byte in data[start:start + 4096])
                    variants.append((f"scrambled at {start}", data[:start] + scrambled + data[start + 4096:]))
            for label, damaged in variants:
                path = os.path.join(work, f"damaged-{name}")
                with open(path, "wb") as handle:
                    handle.write(damaged)
                run = subprocess.run([dsmodel, path, "--json"], capture_output=True, text=True, timeout=300)
                sanitizer = "Sanitizer" in run.stderr or "runtime error" in run.stderr
                try:
                    status = json.loads(run.stdout)["document"]["status"]
                except (ValueError, KeyError):
                    status = None
                if sanitizer or status is None or run.returncode not in (0, 1):
                    fail(name, f"{label}: exit {run.returncode}, status {status}: {run.stderr[-300:]}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(failure)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
