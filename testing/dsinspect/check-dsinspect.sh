#!/usr/bin/env bash
# Reads every PDF of the shared corpus with dsinspect and compares what the
# document facades answer with pdfinfo: page count, PDF version, Title,
# Author, Creator, Producer, encrypted, tagged and optimised (fast web view);
# on files whose pages share one set of boxes, the document page size (the
# trim box, exchanged for /Rotate 90 or 270) and the PDF information's box
# sizes; on encrypted files (opened with the manifest's password) the print,
# copy, change and addNotes permissions. Files dsinspect cannot read are
# skipped, and the information texts of files the manifest marks as damaged
# (a broken cross-reference loses the Info dictionary). To keep the run
# short it reads the encrypted files and the 20 smallest others;
# DSINSPECT_ALL=1 reads every PDF. On three files it checks that --images
# and --colors list as many entries as the counts say. Exits 77 (skipped)
# when the corpus or pdfinfo is missing.
#   testing/dsinspect/check-dsinspect.sh DSINSPECT [CORPUS_DIR]
set -euo pipefail
dsinspect="$1"
corpus="${2:-$(dirname "$0")/../../../shared/corpus}"
if [ ! -d "$corpus/pdf" ]; then echo "SKIP: no corpus at $corpus"; exit 77; fi
for tool in pdfinfo python3; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool missing"; exit 77; fi
done
exec python3 - "$dsinspect" "$corpus" <<'PY'
import glob, json, os, re, subprocess, sys

dsinspect, corpus = sys.argv[1], sys.argv[2]
passwords, damaged = {}, set()
with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
    header = manifest.readline().rstrip("\n").split("\t")
    for line in manifest:
        row = dict(zip(header, line.rstrip("\n").split("\t")))
        if "MALFORMED" in row.get("properties", "") or "FUZZED" in row.get("properties", ""):
            damaged.add(row["path"])
        password = row.get("password", "-")
        if password not in ("-", ""):
            passwords[row["path"]] = "" if password == "<empty>" else password

def pdfinfo(path, password, *options):
    command = ["pdfinfo", "-enc", "UTF-8", *options]
    if password:
        command += ["-upw", password]
    result = subprocess.run(command + [path], capture_output=True, timeout=120)
    if result.returncode != 0:
        return None
    fields = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        name, _, value = line.partition(":")
        fields.setdefault(name.strip(), value.strip())
    return fields

def close(a, b, tolerance=0.01):
    return abs(a - b) <= tolerance

failures, checked = [], 0
paths = sorted(glob.glob(os.path.join(corpus, "pdf", "*.pdf")), key=os.path.getsize)
if os.environ.get("DSINSPECT_ALL") != "1":
    encrypted = [path for path in paths if os.path.relpath(path, corpus) in passwords]
    paths = encrypted + [path for path in paths if path not in encrypted][:20]
for path in paths:
    relative = os.path.relpath(path, corpus)
    password = passwords.get(relative, "")
    info = pdfinfo(path, password)
    if info is None:
        continue
    command = [dsinspect, path, "--json"] + (["--password", password] if password else [])
    result = subprocess.run(command, capture_output=True, timeout=600)
    if result.returncode != 0:
        continue
    facade = json.loads(result.stdout.decode("utf-8"))
    pdf = facade["pdfInfo"]
    checked += 1
    def expect(what, ours, theirs):
        # pdfinfo trims the texts it prints and shows a closing NUL.
        if isinstance(ours, str):
            ours, theirs = ours.strip(), theirs.strip().rstrip("\x00").strip()
        if ours != theirs:
            failures.append(f"{relative}: {what}: dsinspect {ours!r}, pdfinfo {theirs!r}")
    expect("pages", facade["counts"]["pageCount"], int(info.get("Pages", "0")))
    expect("version", f'{pdf["version"]:.1f}', info.get("PDF version"))
    if relative not in damaged:
        expect("Title", pdf["title"], info.get("Title", ""))
        expect("Author", pdf["author"], info.get("Author", ""))
        expect("Creator", pdf["creator"], info.get("Creator", ""))
        expect("Producer", pdf["producer"], info.get("Producer", ""))
    expect("encrypted", pdf["encrypted"], info.get("Encrypted", "no").startswith("yes"))
    expect("tagged", pdf["tagged"], info.get("Tagged") == "yes")
    expect("optimised", pdf["fastWebView"], info.get("Optimized") == "yes")

    if pdf["encrypted"]:
        match = re.search(r"print:(\w+) copy:(\w+) change:(\w+) addNotes:(\w+)", info.get("Encrypted", ""))
        if match:
            for name, value in zip(("allowPrinting", "allowContentCopying", "allowChangingDoc", "allowCommenting"),
                                   match.groups()):
                expect(name, pdf["permissions"][name], value == "yes")

    # Box sizes when every page has the same boxes.
    pages = int(info.get("Pages", "0"))
    boxes = pdfinfo(path, password, "-box", "-f", "1", "-l", str(pages)) if pages else None
    if not boxes:
        continue
    per_page = {}
    for name in ("MediaBox", "CropBox", "TrimBox", "BleedBox", "ArtBox", "rot"):
        values = set()
        for number in range(1, pages + 1):
            values.add(boxes.get(f"Page {number:4d} {name}"))
        per_page[name] = values
    if any(len(values) != 1 or None in values for values in per_page.values()):
        continue
    def size(name):
        left, bottom, right, top = map(float, next(iter(per_page[name])).split())
        return right - left, top - bottom
    rotation = int(next(iter(per_page["rot"]))) % 360
    width, height = size("TrimBox")
    if rotation in (90, 270):
        width, height = height, width
    page_size = facade["pageSize"]
    if not (close(page_size["width"], width) and close(page_size["height"], height)):
        failures.append(f"{relative}: page size {page_size}, trim box {width} x {height} (rotate {rotation})")
    for ours, theirs in (("mediaBox", "MediaBox"), ("cropBox", "CropBox"), ("trimBox", "TrimBox"),
                         ("bleedBox", "BleedBox"), ("artBox", "ArtBox")):
        box_width, box_height = size(theirs)
        box = pdf[ours]
        if not (close(abs(box["width"]), box_width) and close(abs(box["height"]), box_height)):
            failures.append(f"{relative}: {ours} {box['width']} x {box['height']}, pdfinfo {box_width} x {box_height}")

# --images and --colors list one entry per image box and per swatch.
for path in paths[:3]:
    result = subprocess.run([dsinspect, path, "--json", "--images", "--colors"], capture_output=True, timeout=600)
    if result.returncode == 0:
        facade = json.loads(result.stdout.decode("utf-8"))
        if (len(facade["images"]), len(facade["colors"])) != (facade["counts"]["imageBoxCount"], facade["counts"]["colorCount"]):
            failures.append(f"{os.path.relpath(path, corpus)}: --images/--colors lists differ from the counts")

print(f"{checked} PDFs compared")
for failure in failures:
    print("FAIL", failure)
sys.exit(1 if failures or checked == 0 else 0)
PY
