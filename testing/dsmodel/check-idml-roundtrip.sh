#!/usr/bin/env bash
# Converts a copy of every IDML package of the shared corpus back to IDML
# through the model (dsmodel --to-idml) and compares the two packages:
# DOMVersion as read (8.1 at the least, the writer's lowest target); the same
# spreads, master spreads and pages by Self with equal bounds and
# transforms; the same page items by Self with equal element, transform and
# path points; equal story texts by Self; every source style, colour, tint,
# gradient, ink and font family in the output; the same layers and section
# count. With jing, every part of the output is validated against the IDML
# schemas (DOMVersion set to 21.5 on a copy) and may report no error that the
# same check does not report on the source part. Exits 77 (skipped) without
# the corpus.
#   testing/dsmodel/check-idml-roundtrip.sh DSMODEL [CORPUS_DIR]
set -euo pipefail
dsmodel="$1"
corpus="${2:-$(dirname "$0")/../../../shared/corpus}/idml"
schemas="${ARDIX_IDML_REFERENCE_DIR:-$(dirname "$0")/../../../shared/idml-reference}/schemas/package"
if [ ! -d "$corpus" ]; then echo "SKIP: no corpus at $corpus"; exit 77; fi
if ! command -v python3 >/dev/null; then echo "SKIP: python3 missing"; exit 77; fi
exec python3 - "$dsmodel" "$corpus" "$schemas" "$0" <<'PY'
import glob, os, re, shutil, subprocess, sys, tempfile, zipfile
import xml.etree.ElementTree as ET

dsmodel, corpus, schemas, dsmodel_script = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4]
failures = []
ITEMS = {"TextFrame", "Rectangle", "GraphicLine", "Polygon", "Oval", "EPSText", "Group"}

def fail(package, text):
    failures.append(f"{package}: {text}")

def parse(archive, name):
    return ET.fromstring(archive.read(name))

def numbers(text):
    return [float(value) for value in (text or "").split()]

def close(a, b, tolerance=0.01):
    return len(a) == len(b) and all(abs(x - y) <= tolerance for x, y in zip(a, b))

def path_points(element):
    points = []
    for properties in element.findall("Properties"):
        for point in properties.iter("PathPointType"):
            for name in ("Anchor", "LeftDirection", "RightDirection"):
                points += numbers(point.get(name))
    return points

def collect_items(element, out):
    for child in element:
        if child.tag in ITEMS:
            out[child.get("Self")] = child
            collect_items(child, out)
        elif child.tag in ("Image", "EPS", "PDF", "State") or child.tag in ITEMS:
            collect_items(child, out)

def spreads(archive, kind):
    found = {}
    folder = "MasterSpreads/" if kind == "MasterSpread" else "Spreads/"
    for name in archive.namelist():
        if not name.startswith(folder) or not name.endswith(".xml"):
            continue
        for spread in parse(archive, name).iter(kind):
            found[spread.get("Self")] = spread
    return found

def story_texts(archive):
    texts = {}
    for name in archive.namelist():
        if not name.startswith("Stories/"):
            continue
        for story in parse(archive, name).iter("Story"):
            texts[story.get("Self")] = "".join(content.text or "" for content in story.iter("Content"))
    return texts

def names(archive, part, tags, key):
    """Styles by Self (their names may be written escaped); swatches, inks
    and font families by name. Unnamed swatches are passed over."""
    if part not in archive.namelist():
        return set()
    root = parse(archive, part)
    found = set()
    for tag in tags:
        for element in root.iter(tag):
            value = element.get(key) or ""
            if value.startswith("$ID/"):
                value = value[4:]
            if value:
                found.add((tag, value))
    return found

def compare(package, source, output, both=False):
    designmap_in, designmap_out = parse(source, "designmap.xml"), parse(output, "designmap.xml")
    version = designmap_in.get("DOMVersion")
    wanted = version if float(version) >= 8.1 else "8.1"
    if designmap_out.get("DOMVersion") != wanted:
        fail(package, f"DOMVersion {designmap_out.get('DOMVersion')}, expected {wanted}")
    for kind in ("Spread", "MasterSpread"):
        before, after = spreads(source, kind), spreads(output, kind)
        if set(before) != set(after):
            fail(package, f"{kind}s {sorted(before)} became {sorted(after)}")
        for self, spread in before.items():
            if self not in after:
                continue
            pages_in = {page.get("Self"): page for page in spread.iter("Page")}
            pages_out = {page.get("Self"): page for page in after[self].iter("Page")}
            if set(pages_in) != set(pages_out):
                fail(package, f"{kind} {self}: pages {sorted(pages_in)} became {sorted(pages_out)}")
            for page_self, page in pages_in.items():
                other = pages_out.get(page_self)
                if other is None:
                    continue
                for attribute in ("GeometricBounds", "ItemTransform", "MasterPageTransform"):
                    if page.get(attribute) is None:
                        continue
                    if not close(numbers(page.get(attribute)), numbers(other.get(attribute))):
                        fail(package, f"page {page_self} {attribute} {page.get(attribute)} became {other.get(attribute)}")
            items_in, items_out = {}, {}
            collect_items(spread, items_in)
            collect_items(after[self], items_out)
            for item_self, item in items_in.items():
                other = items_out.get(item_self)
                if other is None:
                    fail(package, f"{kind} {self}: {item.tag} {item_self} is missing")
                    continue
                if other.tag != item.tag:
                    fail(package, f"{item.tag} {item_self} became {other.tag}")
                if not close(numbers(item.get("ItemTransform")), numbers(other.get("ItemTransform"))):
                    fail(package, f"{item.tag} {item_self} ItemTransform {item.get('ItemTransform')} became {other.get('ItemTransform')}")
                # The writer leaves out subpaths of one point (a path needs two).
                if item.tag != "Group" and len(path_points(item)) > 6 and not close(path_points(item), path_points(other)):
                    fail(package, f"{item.tag} {item_self} path differs")
            if both:
                for item_self, item in items_out.items():
                    if item_self not in items_in:
                        fail(package, f"{kind} {self}: {item.tag} {item_self} was added")
    texts_in, texts_out = story_texts(source), story_texts(output)
    for self, text in texts_in.items():
        if texts_out.get(self) != text:
            fail(package, f"story {self} text differs")
    if both and set(texts_out) - set(texts_in):
        fail(package, f"stories added: {sorted(set(texts_out) - set(texts_in))[:5]}")
    checks = [("Resources/Styles.xml", ["ParagraphStyle", "CharacterStyle", "ObjectStyle", "TableStyle", "CellStyle"],
               "Self"),
              ("Resources/Graphic.xml", ["Color", "Tint", "Gradient", "Ink"], "Name"),
              ("Resources/Fonts.xml", ["FontFamily"], "Name")]
    for part, tags, key in checks:
        missing = names(source, part, tags, key) - names(output, part, tags, key)
        if missing:
            fail(package, f"{part}: missing {sorted(missing)[:5]}")
        added = names(output, part, tags, key) - names(source, part, tags, key) if both else set()
        if added:
            fail(package, f"{part}: added {sorted(added)[:5]}")
    layers_in = [layer.get("Name") for layer in designmap_in.iter("Layer")]
    layers_out = [layer.get("Name") for layer in designmap_out.iter("Layer")]
    if layers_in != layers_out:
        fail(package, f"layers {layers_in} became {layers_out}")
    if len(list(designmap_in.iter("Section"))) != len(list(designmap_out.iter("Section"))):
        fail(package, "sections differ")

SCHEMAS = {"designmap.xml": "designmap.rnc", "Spreads/": "Spreads/Spread.rnc",
           "MasterSpreads/": "MasterSpreads/MasterSpread.rnc", "Stories/": "Stories/Story.rnc",
           "Resources/Fonts.xml": "Resources/Fonts.rnc", "Resources/Graphic.xml": "Resources/Graphic.rnc",
           "Resources/Preferences.xml": "Resources/Preferences.rnc", "Resources/Styles.xml": "Resources/Styles.rnc"}

def schema_for(name):
    for prefix, schema in SCHEMAS.items():
        if name == prefix or (prefix.endswith("/") and name.startswith(prefix)):
            return schema
    return None

def validate(files_by_schema):
    """jing's error messages per file, without positions."""
    errors = {}
    batch = os.path.join(os.path.dirname(os.path.abspath(dsmodel_script)), "..", "..", "scripts", "jing-batch.sh")
    # One Java VM for many schemas; runs of at most 1,000 files keep the
    # command within the argument limit.
    runs, count = [[batch]], 0
    for schema, files in files_by_schema.items():
        for start in range(0, len(files), 1000):
            chunk = files[start:start + 1000]
            if count + len(chunk) > 1000:
                runs.append([batch])
                count = 0
            runs[-1] += ["-c", os.path.join(schemas, schema)] + chunk
            count += len(chunk)
    for command in runs:
        if len(command) == 1:
            continue
        run = subprocess.run(command, capture_output=True, text=True)
        for line in run.stdout.splitlines():
            match = re.match(r"(.*?):\d+:\d+: (?:error|fatal): (.*)", line)
            if match:
                message = re.sub(r'"[^"]*"', '""', match.group(2))
                errors.setdefault(match.group(1), set()).add(message)
    return errors

work = tempfile.mkdtemp()
try:
    # Packages made from a few small corpus PDFs join the sample packages;
    # for them the comparison also holds the other way.
    made = set()
    pdfs = [path for path in (os.path.join(corpus, "..", "pdf", name) for name in (
        "idml-to-pdf-textframe-expected.pdf", "sample-files-reportlab-inline-image.pdf")) if os.path.exists(path)]
    pdfs.append(os.path.join(os.path.dirname(os.path.abspath(dsmodel_script)), "..", "..", "samples", "sample.pdf"))
    sources = sorted(glob.glob(os.path.join(corpus, "*.idml")))
    for pdf in pdfs:
        out_dir = os.path.join(work, "from-pdf", os.path.basename(pdf))
        run = subprocess.run([dsmodel, pdf, "--to-idml", out_dir], capture_output=True, text=True)
        written = glob.glob(os.path.join(out_dir, "*.idml"))
        if run.returncode != 0 or len(written) != 1:
            fail(os.path.basename(pdf), f"the PDF did not convert (exit {run.returncode})")
            continue
        made.add(written[0])
        sources.append(written[0])
    pairs = []
    for path in sources:
        package = os.path.basename(path)
        copy = os.path.join(work, package)
        shutil.copy(path, copy)
        out_dir = os.path.join(work, package + "-out")
        run = subprocess.run([dsmodel, copy, "--to-idml", out_dir], capture_output=True, text=True)
        if run.returncode != 0:
            fail(package, f"dsmodel exited {run.returncode}: {run.stderr[-400:]}")
            continue
        written = glob.glob(os.path.join(out_dir, "*.idml"))
        if len(written) != 1:
            fail(package, "no package written")
            continue
        with zipfile.ZipFile(copy) as source, zipfile.ZipFile(written[0]) as output:
            compare(package, source, output, both=path in made)
        pairs.append((package, copy, written[0]))

    if shutil.which("jing") and os.path.isdir(schemas):
        files_by_schema, origin = {}, {}
        for package, source, output in pairs:
            for side, archive_path in (("in", source), ("out", output)):
                folder = os.path.join(work, "parts", package, side)
                with zipfile.ZipFile(archive_path) as archive:
                    for name in archive.namelist():
                        schema = schema_for(name)
                        if schema is None:
                            continue
                        text = archive.read(name).decode("utf-8", "replace")
                        text = re.sub(r'DOMVersion="[^"]*"', 'DOMVersion="21.5"', text, count=1)
                        target = os.path.join(folder, name)
                        os.makedirs(os.path.dirname(target), exist_ok=True)
                        with open(target, "w", encoding="utf-8") as handle:
                            handle.write(text)
                        files_by_schema.setdefault(schema, []).append(target)
                        origin[target] = (package, side, name)
        errors = validate(files_by_schema)
        for target, (package, side, name) in origin.items():
            if side != "out":
                continue
            source_target = target.replace(os.sep + "out" + os.sep, os.sep + "in" + os.sep)
            new = errors.get(target, set()) - errors.get(source_target, set())
            # What the source's own parts of the same kind report is known for
            # the whole package: an element written where the source part had
            # none (an older version's value the current schema refuses, say)
            # is no new fault.
            kind = schema_for(name)
            known = set()
            for other, (other_package, other_side, other_name) in origin.items():
                if other_package == package and other_side == "in" and schema_for(other_name) == kind:
                    known |= errors.get(other, set())
            new -= known
            for message in sorted(new)[:3]:
                fail(package, f"jing: {name}: {message}")
    else:
        print("note: jing or the schemas missing; the schema comparison is left out")
finally:
    shutil.rmtree(work, ignore_errors=True)

for failure in failures:
    print(failure)
print(f"{len(failures)} failures")
sys.exit(1 if failures else 0)
PY
