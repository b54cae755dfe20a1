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
exec python3 - "$dsmodel" "$corpus" <<'PY'
import glob, json, os, re, subprocess, sys, tempfile

dsmodel, corpus = sys.argv[1], sys.argv[2]
failures = []

def xpath(path, expression):
    result = subprocess.run(["xmllint", "--xpath", expression, path], capture_output=True, text=True)
    return result.stdout[:-1] if result.stdout.endswith("\n") else result.stdout

def attributes(path, expression, name):
    # Attribute nodes print as name="value", one per line.
    out = xpath(path, expression)
    return [decode(value) for value in re.findall(r'\b' + name + r'="([^"]*)"', out)]

def decode(text):
    return (text.replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
            .replace("&apos;", "'").replace("&amp;", "&"))

def number(path, expression):
    text = xpath(path, expression).strip()
    return int(float(text)) if text else 0

def special(text):
    # InDesign's character codes in names ("<?AID 001b?>") read as the character.
    return re.sub(r"<\?AID ([0-9a-fA-F]{4})\?>", lambda code: chr(int(code.group(1), 16)), text)

def unprefixed(text):
    return text[4:] if text.startswith("$ID/") else text

def expect(package, what, got, wanted):
    if got != wanted:
        failures.append(f"{package}: {what}: read {got!r}, xmllint {wanted!r}")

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
        layers = []
        for index in range(1, number(designmap, "count(/Document/Layer)") + 1):
            layer = f"/Document/Layer[{index}]"
            flag = lambda attribute: int(xpath(designmap, f"string({layer}/@{attribute})") == "true")
            layers.append({"name": unprefixed(xpath(designmap, f"string({layer}/@Name)")), "visible": flag("Visible"),
                           "locked": flag("Locked"), "printable": flag("Printable")})
        expect(name, "layers", read["layers"], layers)
        sections = []
        for index in range(1, number(designmap, "count(/Document/Section)") + 1):
            section = f"/Document/Section[{index}]"
            sections.append({"pageStart": xpath(designmap, f"string({section}/@PageStart)"),
                             "marker": unprefixed(xpath(designmap, f"string({section}/@Marker)"))})
        expect(name, "sections", read["sections"], sections)
        variables = []
        for index in range(1, number(designmap, "count(/Document/TextVariable)") + 1):
            variable = f"/Document/TextVariable[{index}]"
            variables.append({"name": special(unprefixed(xpath(designmap, f"string({variable}/@Name)"))),
                              "type": xpath(designmap, f"string({variable}/@VariableType)")})
        expect(name, "text variables", read["textVariables"], variables)
        formats = []
        for index in range(1, number(designmap, "count(/Document/CrossReferenceFormat)") + 1):
            format = f"/Document/CrossReferenceFormat[{index}]"
            formats.append({"name": unprefixed(xpath(designmap, f"string({format}/@Name)")),
                            "buildingBlocks": number(designmap, f"count({format}/BuildingBlock)")})
        expect(name, "cross-reference formats", read["crossReferenceFormats"], formats)
        for element, key in (("ABullet", "bullets"), ("DocumentUser", "documentUsers"),
                             ("NumberingList", "numberingLists"), ("NamedGrid", "namedGrids"),
                             ("KinsokuTable", "kinsokuTables"), ("MojikumiTable", "mojikumiTables")):
            expect(name, key, read[key], number(designmap, f"count(/Document/{element})"))
        labels = []
        pairs = "/Document/Properties/Label/KeyValuePair"
        for index in range(1, number(designmap, f"count({pairs})") + 1):
            key = decode(xpath(designmap, f"string({pairs}[{index}]/@Key)"))
            value = decode(xpath(designmap, f"string({pairs}[{index}]/@Value)"))
            if key in ("OEBExportOptions", "XHTMLExportOptions") or len(value.encode()) > 256:
                continue
            labels.append({"key": key, "value": value})
        expect(name, "labels", read["labels"], labels)

for failure in failures:
    print(failure)
print(f"{len(packages)} packages, {len(failures)} differences")
sys.exit(1 if failures else 0)
PY
