#!/usr/bin/env bash
# Reads every IDML package of the shared corpus with dsmodel and compares
# what its Fonts.xml, Graphic.xml and Preferences.xml readers filled with
# xmllint's reading of the same parts: font families and their fonts,
# composite fonts, colours, inks, gradients, the None swatch, colour groups,
# page set-up, margins, baseline grid, units, frame, wrap, story, anchored
# object, text, footnote, dictionary and XML defaults, and the kept
# PrintPreference element (canonically equal to the source's). Exits 77
# (skipped) when the corpus, xmllint or unzip is missing.
#   testing/dsmodel/check-idml-resources.sh DSMODEL [CORPUS_DIR]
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
from idml_xpath import failures, xpath, attributes, decode, string, unprefixed, expect

def number(path, expression):
    text = xpath(path, expression).strip()
    return float(text) if text and text != "NaN" else None

def expect_near(package, what, got, wanted):
    if wanted is None:
        return
    if got is None or abs(got - wanted) > 0.001:
        failures.append(f"{package}: {what}: read {got!r}, xmllint {wanted!r}")

def c14n(path):
    return subprocess.run(["xmllint", "--c14n", path], capture_output=True, text=True).stdout

UNITS = {"Points": 4609, "Picas": 4610, "Inches": 4611, "InchesDecimal": 4612, "Millimeters": 4613,
         "Centimeters": 4614, "Ciceros": 4615, "Custom": 4620, "Agates": 4618, "Pixels": 4609}
SPACES = ["RGB", "CMYK", "LAB", "MixedInk", "NoAlternateColor"]

packages = sorted(glob.glob(os.path.join(corpus, "*.idml")))
with tempfile.TemporaryDirectory() as folder:
    for package in packages:
        name = os.path.basename(package)
        parts = {}
        for part in ("Resources/Fonts.xml", "Resources/Graphic.xml", "Resources/Preferences.xml", "designmap.xml"):
            path = os.path.join(folder, os.path.basename(part))
            with open(path, "wb") as out:
                out.write(subprocess.run(["unzip", "-p", package, part], capture_output=True, check=True).stdout)
            parts[part] = path
        fonts, graphic, preferences = (parts["Resources/Fonts.xml"], parts["Resources/Graphic.xml"],
                                       parts["Resources/Preferences.xml"])
        result = subprocess.run([dsmodel, package, "--json"], capture_output=True, text=True,
                                env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
        report = json.loads(result.stdout)
        expect(name, "status", report["document"]["status"], 0)
        read = report["model"]["idml.resources"]

        # Font families, and each family's fonts in document order.
        families = attributes(fonts, "//FontFamily/@Name", "Name")
        expect(name, "font family names", sorted(f["name"] for f in read["fontFamilies"]), sorted(families))
        by_name = {f["name"]: f["fonts"] for f in read["fontFamilies"]}
        for index, family in enumerate(families, 1):
            postscript = [unprefixed(v) for v in attributes(fonts, f"//FontFamily[{index}]/Font/@PostScriptName",
                                                              "PostScriptName")]
            styles = attributes(fonts, f"//FontFamily[{index}]/Font/@FontStyleName", "FontStyleName")
            got = by_name.get(family, [])
            expect(name, f"fonts of {family}", [(f["postScriptName"], f["styleName"]) for f in got],
                   list(zip(postscript, styles)))
        composite = int(number(fonts, "count(//CompositeFont)") or 0)
        expect(name, "composite fonts", len(read["compositeFonts"]), composite)
        for index in range(1, composite + 1):
            entries = int(number(fonts, f"count(//CompositeFont[{index}]/CompositeFontEntry)") or 0)
            expect(name, f"composite font {index} entries", read["compositeFonts"][index - 1]["entries"], entries)

        # Colours: every name is a swatch; each colour's model, space and values.
        swatches = read["swatches"]
        names = {s["name"] for s in swatches}
        for color in attributes(graphic, "//Color/@Name", "Name"):
            if unprefixed(color) not in names:
                failures.append(f"{name}: colour {color!r} is no swatch")
        by_self = {s["self"]: s for s in swatches}
        for index in range(1, int(number(graphic, "count(//Color)") or 0) + 1):
            self = string(graphic, f"//Color[{index}]/@Self")
            self = unprefixed(self[6:] if self.startswith("Color/") else self)
            swatch = by_self.get(self)
            if swatch is None:
                failures.append(f"{name}: colour {self!r} not read")
                continue
            model = string(graphic, f"//Color[{index}]/@Model")
            if model == "Process":
                expect(name, f"model of {self}", swatch["model"], 1)
                expect(name, f"space of {self}", swatch["space"],
                       SPACES.index(string(graphic, f"//Color[{index}]/@Space")))
                values = [float(v) for v in string(graphic, f"//Color[{index}]/@ColorValue").split()]
                if len(values) != len(swatch["values"]) or any(abs(a - b) > 0.001 for a, b in zip(values, swatch["values"])):
                    failures.append(f"{name}: values of {self}: read {swatch['values']}, xmllint {values}")
        expect(name, "ink names", read["inks"], [unprefixed(v) for v in attributes(graphic, "//Ink/@Name", "Name")])
        for index in range(1, int(number(graphic, "count(//Gradient)") or 0) + 1):
            gradient = unprefixed(string(graphic, f"//Gradient[{index}]/@Name"))
            found = [s for s in swatches if s["name"] == gradient and s["kind"] == 5]
            stops = [float(v) / 100 for v in attributes(graphic, f"//Gradient[{index}]/GradientStop/@Location", "Location")]
            if not found:
                failures.append(f"{name}: gradient {gradient!r} not read")
            elif any(abs(a - b) > 0.001 for a, b in zip(found[0].get("stops", []), stops)) or \
                    len(found[0].get("stops", [])) != len(stops):
                failures.append(f"{name}: stops of {gradient}: read {found[0].get('stops')}, xmllint {stops}")
        if number(graphic, "count(//Swatch[@Self='Swatch/None'])"):
            expect(name, "None swatch id", [s["id"] for s in swatches if s["name"] == "None"], [14])
        groups = int(number(parts["designmap.xml"], "count(//ColorGroup)") or 0)
        expect(name, "colour groups", len(read["colorGroups"]), groups)
        for index, group in enumerate(read["colorGroups"][:groups], 1):
            members = int(number(parts["designmap.xml"], f"count(//ColorGroup[{index}]/ColorGroupSwatch)") or 0)
            expect(name, f"colour group {index} references", group["references"], members)
            expect(name, f"colour group {index} resolved", len(group["members"]), members)

        # Preferences.
        def near(what, got, element, attribute, scale=1.0):
            wanted = number(preferences, f"number(//{element}/@{attribute})")
            expect_near(name, what, got, wanted / scale if wanted is not None else None)
        document = read["documentPreference"]
        near("PageWidth", document["PageWidth"], "DocumentPreference", "PageWidth")
        near("PageHeight", document["PageHeight"], "DocumentPreference", "PageHeight")
        expect(name, "FacingPages", document["FacingPages"],
               1 if string(preferences, "//DocumentPreference/@FacingPages") == "true" else 0)
        for position, side in enumerate(["DocumentBleedTopOffset", "DocumentBleedBottomOffset",
                                         "DocumentBleedInsideOrLeftOffset", "DocumentBleedOutsideOrRightOffset"]):
            near(side, document["bleeds"][position], "DocumentPreference", side)
        for position, side in enumerate(["SlugTopOffset", "SlugBottomOffset", "SlugInsideOrLeftOffset",
                                         "SlugRightOrOutsideOffset"]):
            near(side, document["slugs"][position], "DocumentPreference", side)
        margins = read["marginPreference"]
        near("ColumnCount", margins["ColumnCount"], "MarginPreference", "ColumnCount")
        near("ColumnGutter", margins["ColumnGutter"], "MarginPreference", "ColumnGutter")
        for position, side in enumerate(["Top", "Bottom", "Left", "Right"]):
            near(f"margin {side}", margins["margins"][position], "MarginPreference", side)
        near("BaselineStart", read["gridPreference"]["BaselineStart"], "GridPreference", "BaselineStart")
        near("BaselineDivision", read["gridPreference"]["BaselineDivision"], "GridPreference", "BaselineDivision")
        for units in ("HorizontalMeasurementUnits", "VerticalMeasurementUnits"):
            written = string(preferences, f"//ViewPreference/@{units}")
            if written in UNITS:
                expect(name, units, read["viewPreference"][units], UNITS[written])
        near("TextColumnCount", read["textFramePreference"]["TextColumnCount"], "TextFramePreference", "TextColumnCount")
        near("TextColumnGutter", read["textFramePreference"]["TextColumnGutter"], "TextFramePreference",
             "TextColumnGutter")
        modes = ["None", "JumpObjectTextWrap", "NextColumnTextWrap", "BoundingBoxTextWrap", "WithinHoles",
                 "AutoContour", "Contour", "UserModified", "LeftContour", "RightContour"]
        mode = string(preferences, "//TextWrapPreference/@TextWrapMode")
        if mode in modes:
            expect(name, "TextWrapMode", read["textWrapPreference"]["TextWrapMode"], modes.index(mode))
        near("OpticalMarginSize", read["storyPreference"]["OpticalMarginSize"], "StoryPreference", "OpticalMarginSize")
        points = ["TopLeftAnchor", "TopCenterAnchor", "TopRightAnchor", "LeftCenterAnchor", "CenterAnchor",
                  "RightCenterAnchor", "BottomLeftAnchor", "BottomCenterAnchor", "BottomRightAnchor"]
        point = string(preferences, "//AnchoredObjectSetting/@AnchorPoint")
        if point in points:
            expect(name, "AnchorPoint", read["anchoredObjectSetting"]["AnchorPoint"], points.index(point))
        text = read["textPreference"]
        for attribute in ("SuperscriptSize", "SubscriptPosition", "SmallCap"):
            near(attribute, text[attribute], "TextPreference", attribute)
        near("KerningKeyIncrement", text["KerningKeyIncrement"], "TextPreference", "KerningKeyIncrement", 1000)
        footnote = read["footnoteOption"]
        for attribute in ("StartAt", "SpaceBetween", "Spacer", "RuleLineWeight"):
            near(attribute, footnote[attribute], "FootnoteOption", attribute)
        compositions = ["UseUserDictionary", "UseDocument", "Both"]
        composition = string(preferences, "//DictionaryPreference/@Composition")
        if composition in compositions:
            expect(name, "Composition", read["dictionaryPreference"]["Composition"], compositions.index(composition))
        for attribute in ("DefaultStoryTagName", "DefaultTableTagName"):
            if number(preferences, f"count(//XMLPreference/@{attribute})"):
                expect(name, attribute, read["xmlPreference"][attribute],
                       unprefixed(string(preferences, f"//XMLPreference/@{attribute}")))

        # The kept print element is the source's, canonically.
        if number(preferences, "count(//PrintPreference)"):
            kept = os.path.join(folder, "kept.xml")
            source = os.path.join(folder, "source.xml")
            with open(kept, "w") as out:
                out.write(read["printPreference"].strip())
            with open(source, "w") as out:
                out.write(xpath(preferences, "//PrintPreference"))
            if not read["printPreference"] or c14n(kept) != c14n(source):
                failures.append(f"{name}: the kept PrintPreference differs from the source's")

for failure in failures:
    print(failure)
print(f"{len(packages)} packages, {len(failures)} differences")
sys.exit(1 if failures else 0)
PY
