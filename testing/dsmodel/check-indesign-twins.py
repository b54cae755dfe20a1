#!/usr/bin/env python3
"""check-indesign-twins.py DSMODEL CORPUS_DIR

Reads each InDesign document of the corpus that has an IDML twin (the same
name under idml/) with `dsmodel --json` and compares its document lists with
the twin's XML, read here with the standard library: named swatches (model,
space, values within 0.01), None, Registration and the gradients; inks;
colour-group members; font families with their fonts' style names and font
types; composite fonts and their entry counts; layers (names, order, flags);
language names; numbering lists; cross-reference formats with their
building-block counts; link URIs and formats. Exits 0 when all agree (or the corpus is absent).
"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

MODELS = {"Spot": 0, "Process": 1, "Registration": 2, "MixedInkModel": 3}
SPACES = {"RGB": 0, "CMYK": 1, "LAB": 2, "MixedInk": 3}


def plain(name):
    return name[4:] if name.startswith("$ID/") else name


def twin_lists(path):
    with zipfile.ZipFile(path) as package:
        graphic = ET.fromstring(package.read("Resources/Graphic.xml"))
        fonts = ET.fromstring(package.read("Resources/Fonts.xml"))
        designmap = ET.fromstring(package.read("designmap.xml"))
        links = []
        for part in package.namelist():
            if part.startswith("Spreads/") and part.endswith(".xml"):
                for link in ET.fromstring(package.read(part)).iter("Link"):
                    links.append((link.get("LinkResourceURI", ""), plain(link.get("LinkResourceFormat", ""))))
    colors = {}
    for color in graphic.iter("Color"):
        name = plain(color.get("Name", ""))
        if not name:
            continue
        values = [float(v) for v in color.get("ColorValue", "").split()]
        colors[name] = (MODELS.get(color.get("Model"), -1), SPACES.get(color.get("Space"), -1), values)
    lists = {
        "colors": colors,
        "none": any(plain(s.get("Name", "")) == "None" for s in graphic.iter("Swatch")),
        "gradients": len(list(graphic.iter("Gradient"))),
        "inks": sorted(plain(ink.get("Name", "")) for ink in graphic.iter("Ink")),
        "groups": [
            (plain(group.get("Name", "")),
             [plain(member.get("SwatchItemRef", "")).split("/", 1)[-1] for member in group.iter("ColorGroupSwatch")])
            for group in graphic.iter("ColorGroup")
        ],
        "families": sorted(
            (family.get("Name", ""), [(font.get("FontStyleName", ""), font.get("FontType", "")) for font in family.iter("Font")])
            for family in fonts.iter("FontFamily")
        ),
        "composite": [(plain(font.get("Name", "")), len(list(font.iter("CompositeFontEntry")))) for font in fonts.iter("CompositeFont")],
        "layers": [
            (layer.get("Name", ""), layer.get("Visible") == "true", layer.get("Locked") == "true",
             layer.get("Printable") == "true")
            for layer in designmap.iter("Layer")
        ],
        # The package names the neutral language "[No Language]".
        "languages": sorted("Neutral" if plain(language.get("Name", "")) == "[No Language]" else plain(language.get("Name", ""))
                            for language in designmap.iter("Language")),
        "numbering": [plain(n.get("Name", "")) for n in designmap.iter("NumberingList")],
        "xrefs": [(plain(x.get("Name", "")), len(list(x.iter("BuildingBlock")))) for x in designmap.iter("CrossReferenceFormat")],
        "links": sorted(links),
    }
    return lists


FONT_TYPES = ["Type1", "TrueType", "CID", "ATC", "Bitmap", "OCF", "OpenTypeCFF", "OpenTypeCID", "OpenTypeTT"]


def read_lists(dsmodel, path):
    out = subprocess.run([dsmodel, path, "--json"], capture_output=True, text=True,
                         env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    if out.returncode != 0:
        raise RuntimeError(f"dsmodel failed on {path}: {out.returncode}")
    model = json.loads(out.stdout)["model"]
    lists = model["lists"]
    swatches = lists["swatches"]
    colors = {s["name"]: (s["model"], s["space"], s["values"]) for s in swatches if s["kind"] == "Color" and s["name"]}
    return {
        "colors": colors,
        "none": any(s["kind"] == "None" and s["name"] == "None" for s in swatches),
        "gradients": sum(1 for s in swatches if s["kind"] == "Gradient"),
        "inks": sorted(lists["inks"]),
        "groups": [(g["name"], g["members"]) for g in lists["colorGroups"]],
        "families": sorted(
            (f["name"], [(font["style"], FONT_TYPES[font["fontType"]] if 0 <= font["fontType"] < len(FONT_TYPES) else str(font["fontType"]))
                         for font in f["fonts"]])
            for f in lists["fontFamilies"]
        ),
        "composite": [(c["name"], c["entries"]) for c in lists["compositeFonts"]],
        "layers": [(l["name"], bool(l["visible"]), bool(l["locked"]), bool(l["printable"])) for l in lists["layers"]],
        "languages": sorted(lists["languages"]),
        "numbering": lists["numberingLists"],
        "xrefs": [(x["name"], x["buildingBlocks"]) for x in lists["crossReferenceFormats"]],
        "links": sorted((link["uri"], link["format"]) for link in model["indesign.links"]),
    }


def same_colors(ours, theirs):
    if sorted(ours) != sorted(theirs):
        return False
    for name, (model, space, values) in theirs.items():
        mine = ours[name]
        if mine[0] != model or mine[1] != space or len(mine[2]) != len(values):
            return False
        if any(abs(a - b) > 0.01 for a, b in zip(mine[2], values)):
            return False
    return True


def main():
    dsmodel, corpus = sys.argv[1], sys.argv[2]
    indd = os.path.join(corpus, "indd")
    if not os.path.isdir(indd):
        print("corpus absent: skipped")
        return 0
    failures = 0
    for name in sorted(os.listdir(indd)):
        twin = os.path.join(corpus, "idml", name[:-5] + ".idml")
        if not name.endswith(".indd") or not os.path.exists(twin):
            continue
        ours = read_lists(dsmodel, os.path.join(indd, name))
        theirs = twin_lists(twin)
        for key in theirs:
            if key == "groups" and not theirs[key]:
                continue  # packages of some versions list no colour groups
            equal = same_colors(ours[key], theirs[key]) if key == "colors" else ours[key] == theirs[key]
            if not equal:
                failures += 1
                print(f"{name}: {key} differ\n  indd: {ours[key]}\n  idml: {theirs[key]}")
        print(f"{name}: compared {len(theirs)} lists")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
