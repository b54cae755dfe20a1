#!/usr/bin/env bash
# Reads every IDML package of the shared corpus with dsmodel and compares
# what its designmap.xml readers filled with xmllint's reading of the same
# designmap.xml: versions, the story id list, the part lists, languages,
# layers, sections, text variables, cross-reference formats, the counts of
# bullets, users, numbering lists, named grids and composition tables, and the
# labels. Exits 77 (skipped) when the corpus, xmllint or unzip is missing.
#   testing/dsmodel/check-idml-designmap.sh DSMODEL [CORPUS_DIR]
set -euo pipefail
dsmodel="$1"
corpus="${2:-$(dirname "$0")/../../../shared/corpus}/idml"
if [ ! -d "$corpus" ]; then echo "SKIP: no corpus at $corpus"; exit 77; fi
for tool in xmllint unzip python3; do
  if ! command -v "$tool" >/dev/null; then echo "SKIP: $tool missing"; exit 77; fi
done
exec python3 - "$dsmodel" "$corpus" "$(dirname "$0")" <<'PY'
import glob, json, os, re, subprocess, sys, tempfile

dsmodel, corpus = sys.argv[1], sys.argv[2]
sys.dont_write_bytecode = True
sys.path.insert(0, sys.argv[3])
from idml_xpath import failures, xpath, attributes, decode, unprefixed, expect

def columns(path, elements, names):
    # One row per element: its attributes in the order of names. Each column
    # is one query; an element without one of them is read on its own.
    count = number(path, f"count({elements})")
    lists = [attributes(path, f"{elements}/@{name}", name) for name in names]
    if all(len(values) == count for values in lists):
        return list(zip(*lists))
    return [tuple(xpath(path, f"string({elements}[{index}]/@{name})") for name in names)
            for index in range(1, count + 1)]

def counts(path, node_sets):
    # The node counts of several expressions in one query.
    if not node_sets:
        return []
    if len(node_sets) == 1:
        return [number(path, f"count({node_sets[0]})")]
    joined = ", ' ', ".join(f"count({nodes})" for nodes in node_sets)
    return [int(value) for value in xpath(path, f"concat({joined})").split()]

def number(path, expression):
    text = xpath(path, expression).strip()
    return int(float(text)) if text else 0

def special(text):
    # InDesign's character codes in names ("<?AID 001b?>") read as the character.
    return re.sub(r"<\?AID ([0-9a-fA-F]{4})\?>", lambda code: chr(int(code.group(1), 16)), text)

packages = sorted(glob.glob(os.path.join(corpus, "*.idml")))
with tempfile.TemporaryDirectory() as folder:
    for package in packages:
        name = os.path.basename(package)
        designmap = os.path.join(folder, "designmap.xml")
        with open(designmap, "wb") as out:
            out.write(subprocess.run(["unzip", "-p", package, "designmap.xml"], capture_output=True, check=True).stdout)
        result = subprocess.run([dsmodel, package, "--json"], capture_output=True, text=True,
                                env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        report = json.loads(result.stdout)
        read = report["model"]["idml.designmap"]
        expect(name, "status", report["document"]["status"], 0)
        expect(name, "DOM version", read["domVersion"], xpath(designmap, "string(/Document/@DOMVersion)"))
        aid = xpath(designmap, "string(/processing-instruction('aid'))")
        product = re.search(r'product="([^"]*)"', aid)
        expect(name, "product", read["product"], unprefixed(product.group(1)) if product else "")
        expect(name, "story ids", read["storyList"], xpath(designmap, "string(/Document/@StoryList)").split())
        for kind, key in (("MasterSpread", "masterSpreadParts"), ("Spread", "spreadParts"), ("Story", "storyParts")):
            expect(name, key, read[key], attributes(designmap, f"/Document/*[name()='idPkg:{kind}']/@src", "src"))
        expect(name, "languages", read["languages"],
               [unprefixed(n) for n in attributes(designmap, "/Document/Language/@Name", "Name")])
        layers = [{"name": unprefixed(name), "visible": int(visible == "true"), "locked": int(locked == "true"),
                   "printable": int(printable == "true")}
                  for name, visible, locked, printable in columns(designmap, "/Document/Layer",
                                                                  ("Name", "Visible", "Locked", "Printable"))]
        expect(name, "layers", read["layers"], layers)
        sections = [{"pageStart": start, "marker": unprefixed(marker)}
                    for start, marker in columns(designmap, "/Document/Section", ("PageStart", "Marker"))]
        expect(name, "sections", read["sections"], sections)
        variables = [{"name": special(unprefixed(variable)), "type": kind}
                     for variable, kind in columns(designmap, "/Document/TextVariable", ("Name", "VariableType"))]
        expect(name, "text variables", read["textVariables"], variables)
        names = columns(designmap, "/Document/CrossReferenceFormat", ("Name",))
        blocks = counts(designmap, [f"/Document/CrossReferenceFormat[{index}]/BuildingBlock"
                                    for index in range(1, len(names) + 1)])
        formats = [{"name": unprefixed(format), "buildingBlocks": count} for (format,), count in zip(names, blocks)]
        expect(name, "cross-reference formats", read["crossReferenceFormats"], formats)
        listed = (("ABullet", "bullets"), ("DocumentUser", "documentUsers"), ("NumberingList", "numberingLists"),
                  ("NamedGrid", "namedGrids"), ("KinsokuTable", "kinsokuTables"), ("MojikumiTable", "mojikumiTables"))
        for (element, key), count in zip(listed, counts(designmap, [f"/Document/{element}" for element, _ in listed])):
            expect(name, key, read[key], count)
        labels = [{"key": key, "value": value}
                  for key, value in columns(designmap, "/Document/Properties/Label/KeyValuePair", ("Key", "Value"))
                  if key not in ("OEBExportOptions", "XHTMLExportOptions") and len(value.encode()) <= 256]
        expect(name, "labels", read["labels"], labels)

for failure in failures:
    print(failure)
print(f"{len(packages)} packages, {len(failures)} differences")
sys.exit(1 if failures else 0)
PY
