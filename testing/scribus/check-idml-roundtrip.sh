#!/usr/bin/env bash
# Scribus's view of a round trip: a few IDML packages of the shared corpus
# and their copies converted through the model (dsmodel --to-idml) are
# opened in Scribus and saved as .sla; both must give the same page and
# master-page counts, page sizes (within 0.01 pt) and the same multiset of
# page objects by type and geometry (within 0.01 pt). The InDesign documents
# of the corpus that have an IDML twin are converted the same way and must
# give what the twin gives, and the same text in every text frame (paragraph
# marks aside: Scribus moves those of a twin's XML-tagged paragraphs). Exits
# 77 (skipped)
# without the corpus, Scribus, xvfb-run or xdotool.
#   testing/scribus/check-idml-roundtrip.sh DSMODEL [CORPUS_DIR]
set -euo pipefail
dsmodel="$1"
corpus="${2:-$(dirname "$0")/../../../shared/corpus}/idml"
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -d "$corpus" ]; then echo "SKIP: no corpus at $corpus"; exit 77; fi
for tool in scribus xvfb-run xdotool python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
exec python3 - "$dsmodel" "$corpus" "$here/idml-to-sla.sh" <<'PY'
import glob, os, shutil, subprocess, sys, tempfile
import xml.etree.ElementTree as ET

dsmodel, corpus, to_sla = sys.argv[1], sys.argv[2], sys.argv[3]
SAMPLES = ["simpleidml-magazineA-courrier-des-lecteurs-3pages.idml", "simpleidml-4-pages-layers-with-guides.idml",
           "idml-to-pdf-shapes.idml"]
failures = []

def summary(sla):
    document = ET.parse(sla).getroot().find("DOCUMENT")
    pages = [(round(float(page.get("PAGEWIDTH")), 2), round(float(page.get("PAGEHEIGHT")), 2))
             for page in document.findall("PAGE")]
    masters = len(document.findall("MASTERPAGE"))
    objects = sorted((item.get("PTYPE"),) + tuple(round(float(item.get(name)), 2)
                                                  for name in ("XPOS", "YPOS", "WIDTH", "HEIGHT"))
                     for item in document.findall("PAGEOBJECT"))
    return pages, masters, objects

def frame_texts(sla):
    # Each text frame's geometry and the text Scribus keeps in it.
    texts = []
    for item in ET.parse(sla).getroot().find("DOCUMENT").findall("PAGEOBJECT"):
        if item.get("PTYPE") != "4":
            continue
        parts = []
        for element in item.iter():
            if element.tag == "ITEXT":
                parts.append(element.get("CH") or "")
            elif element.tag == "para":
                parts.append("\r")
            elif element.tag == "tab":
                parts.append("\t")
        texts.append((("4",) + tuple(round(float(item.get(name)), 2) for name in ("XPOS", "YPOS", "WIDTH", "HEIGHT")),
                      "".join(parts)))
    return sorted(texts)

def near(a, b):
    return a[0] == b[0] and all(abs(x - y) <= 0.011 for x, y in zip(a[1:], b[1:]))

TWINS = ["simpleidml-4-pages", "simpleidml-article-1photo", "jorisros-IDMLlib-example"]

work = tempfile.mkdtemp()
try:
    runs = [(name, os.path.join(corpus, name), None) for name in SAMPLES]
    runs += [(twin + ".indd", os.path.join(corpus, "..", "indd", twin + ".indd"), os.path.join(corpus, twin + ".idml"))
             for twin in TWINS]
    for name, source, reference in runs:
        if not os.path.exists(source) or (reference is not None and not os.path.exists(reference)):
            continue
        copy = os.path.join(work, name)
        shutil.copy(reference or source, copy if reference is None else copy + ".idml")
        if reference is not None:
            shutil.copy(source, copy)
        out_dir = os.path.join(work, name + "-out")
        run = subprocess.run([dsmodel, copy, "--to-idml", out_dir], capture_output=True, text=True)
        written = glob.glob(os.path.join(out_dir, "*.idml"))
        if run.returncode != 0 or len(written) != 1:
            failures.append(f"{name}: the round trip failed (exit {run.returncode})")
            continue
        summaries = []
        compared = copy if reference is None else copy + ".idml"
        for package, sla in ((compared, compared + ".sla"), (written[0], written[0] + ".sla")):
            saved = subprocess.run(["bash", to_sla, package, sla], capture_output=True, text=True)
            if saved.returncode != 0:
                failures.append(f"{name}: Scribus did not save {os.path.basename(package)}: {saved.stderr.strip()}")
                break
            summaries.append(summary(sla) + (frame_texts(sla),))
        if len(summaries) != 2:
            continue
        (pages_in, masters_in, objects_in, texts_in), (pages_out, masters_out, objects_out, texts_out) = summaries
        print(f"{name}: {len(pages_in)} pages, {masters_in} master pages, {len(objects_in)} objects")
        if len(pages_in) != len(pages_out) or any(abs(a - b) > 0.011 for p, q in zip(pages_in, pages_out)
                                                  for a, b in zip(p, q)):
            failures.append(f"{name}: pages {pages_in} became {pages_out}")
        if masters_in != masters_out:
            failures.append(f"{name}: {masters_in} master pages became {masters_out}")
        if len(objects_in) != len(objects_out) or not all(near(a, b) for a, b in zip(objects_in, objects_out)):
            failures.append(f"{name}: page objects {objects_in} became {objects_out}")
        if reference is not None and (len(texts_in) != len(texts_out) or not all(
                near(a[0], b[0]) and a[1].replace("\r", "") == b[1].replace("\r", "")
                for a, b in zip(texts_in, texts_out))):
            failures.append(f"{name}: text frames {texts_in} became {texts_out}")
        elif reference is not None:
            print(f"{name}: {len(texts_in)} text frames with equal text")
finally:
    shutil.rmtree(work, ignore_errors=True)
for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
PY
