#!/usr/bin/env bash
# Reads every IDML package of the shared corpus with dsmodel and compares its
# styles and stories with Python's own reading of Styles.xml and the story
# parts: per style kind the names in document order ("$ID/" removed),
# numbered from 1 with the first-style flag on 1 only; TOC style and trap
# preset counts; BasedOn resolved by name; the enable bits of object styles against their attributes;
# the story count, one backing story; each story's text (Content with its
# references decoded, Br and the final return as 13, XMLElement and other
# wrappers read through (an XMLElement inside a character range with its
# markers), inline objects as their marker and their texts after
# the story's own); the applied style of every range and runs that cover the
# story's text without gaps. Exits 77 (skipped) without the corpus.
#   testing/dsmodel/check-idml-stories.sh DSMODEL [CORPUS_DIR]
set -euo pipefail
dsmodel="$1"
corpus="${2:-$(dirname "$0")/../../../shared/corpus}/idml"
if [ ! -d "$corpus" ]; then echo "SKIP: no corpus at $corpus"; exit 77; fi
if ! command -v python3 >/dev/null; then echo "SKIP: python3 missing"; exit 77; fi
exec python3 - "$dsmodel" "$corpus" <<'PY'
import glob, json, os, re, subprocess, sys, zipfile
import xml.etree.ElementTree as ET

dsmodel, corpus = sys.argv[1], sys.argv[2]
failures = []

def expect(package, what, got, wanted):
    if got != wanted:
        failures.append(f"{package}: {what}: read {got!r}, expected {wanted!r}")

def parse(data):
    parser = ET.XMLParser(target=ET.TreeBuilder(insert_pis=True))
    parser.feed(data)
    return parser.close()

def unprefixed(text):
    return text[4:] if text.startswith("$ID/") else text

def style_name(reference, prefix):
    text = unprefixed(reference)
    if text.startswith(prefix + "/"):
        text = unprefixed(text[len(prefix) + 1:])
    for code, character in (("%3a", ":"), ("%3A", ":"), ("%20", " ")):
        text = text.replace(code, character)
    return text

KINDS = [("character", "CharacterStyle"), ("paragraph", "ParagraphStyle"), ("table", "TableStyle"),
         ("cell", "CellStyle"), ("object", "ObjectStyle")]
ENABLE_BITS = {"EnableFrameFittingOptions": 0, "EnableParagraphStyle": 1, "EnableTextFrameGeneralOptions": 42,
               "EnableTextFrameBaselineOptions": 43, "EnableTextFrameAutoSizingOptions": 44, "EnableFill": 45,
               "EnableStroke": 46, "EnableStoryOptions": 54, "EnableAnchoredObjectOptions": 55,
               "EnableTextWrapAndOthers": 56, "EnableObjectExportAltTextOptions": 63,
               "EnableObjectExportTaggedPdfOptions": 64, "EnableObjectExportEpubOptions": 65,
               "EnableExportTagging": 66, "EnableTextFrameFootnoteOptions": 67,
               "EnableTextFrameColumnRuleOptions": 77}
ANCHORED = {"TextFrame", "Rectangle", "GraphicLine", "Polygon", "Oval", "EPSText", "Group"}
SKIPPED = {"Properties", "StoryPreference", "InCopyExportOption", "MetadataPacketPreference", "Link",
           "HyperlinkTextDestination"}

class StoryText:
    """A story's text as the model keeps it, and its ranges in reading order."""
    def __init__(self):
        self.own = []
        self.later = []
        self.paragraphs = []
        self.characters = []

    def walk(self, element, out, ranges, inline=False):
        for child in element:
            tag = child.tag
            if tag is ET.ProcessingInstruction:
                continue
            if tag == "Content":
                out.append(child.text or "")
                for node in child:
                    if node.tag is ET.ProcessingInstruction and (node.text or "").startswith("ACE "):
                        out.append(chr(int(node.text[4:].strip(), 16)))
                    out.append(node.tail or "")
            elif tag == "Br":
                out.append("\r")
            elif tag == "Table":
                out.append("\uef16")
                for cell in child.findall("Cell"):
                    cell_text = []
                    self.walk(cell, cell_text, False)
                    self.later.append("".join(cell_text) + "\r")
            elif tag in ("Footnote", "Note"):
                out.append("\uef13" if tag == "Footnote" else "\uef15")
                note_text = []
                self.walk(child, note_text, False)
                self.later.append("".join(note_text) + "\r")
            elif tag in ("EndnoteAnchor", "EndnoteRange"):
                out.append("\uef13")
            elif tag == "TextVariableInstance":
                out.append("\x18")
            elif tag == "PageReference" and inline:
                out.append("\uef11")
            elif tag == "XMLElement" and inline:
                # An element tagging text inside a character range keeps a
                # marker at its start and, when it holds text, one at its
                # end; one whose text crosses a break keeps only its text,
                # its start marker turned into a skipped character.
                inner = []
                self.walk(child, inner, ranges, True)
                inner_text = "".join(inner)
                if any(unit in inner_text for unit in "\r\u2029\x0b\x0c"):
                    out.append("\uef18" + inner_text)
                else:
                    out.append("\uef11" + inner_text + ("\uef11" if inner_text else ""))
            elif tag in ANCHORED:
                out.append("\uef12")
            elif tag in SKIPPED:
                continue
            else:
                if ranges and tag == "ParagraphStyleRange":
                    self.paragraphs.append(child.get("AppliedParagraphStyle"))
                if ranges and tag == "CharacterStyleRange":
                    self.characters.append(child.get("AppliedCharacterStyle"))
                self.walk(child, out, ranges, inline or tag == "CharacterStyleRange")

packages = sorted(glob.glob(os.path.join(corpus, "*.idml")))
for package in packages:
    name = os.path.basename(package)
    result = subprocess.run([dsmodel, package, "--json"], capture_output=True, text=True,
                            env=dict(os.environ, ASAN_OPTIONS="detect_leaks=0"))
    report = json.loads(result.stdout)
    expect(name, "status", report["document"]["status"], 0)
    model = report["model"]
    styles = model["idml.styles"]
    with zipfile.ZipFile(package) as archive:
        root = parse(archive.read("Resources/Styles.xml"))
        # Styles: names in document order, numbers from 1, first flag on 1.
        for kind, tag in KINDS:
            elements = list(root.iter(tag))
            read = styles[kind]
            expect(name, f"{kind} style names", [s["name"] for s in read],
                   [style_name(e.get("Name", ""), "") for e in elements])
            expect(name, f"{kind} style numbers", [s["number"] for s in read], list(range(1, len(read) + 1)))
            expect(name, f"{kind} first flags", [s["first"] for s in read], [1 if i == 0 else 0 for i in range(len(read))])
            # BasedOn, as an attribute or a Properties value, resolves by name.
            numbers = {}
            for style in read:
                numbers.setdefault(style["name"], style["number"])
            for element, style in zip(elements, read):
                reference = element.get("BasedOn")
                if reference is None:
                    found = element.find("Properties/BasedOn")
                    reference = found.text if found is not None else None
                wanted = numbers.get(style_name(reference, tag), 0) if reference else 0
                if wanted == style["number"]:
                    wanted = 0
                expect(name, f"{kind} style {style['name']} BasedOn", style["basedOn"], wanted)
            if kind == "object":
                for element, style in zip(elements, read):
                    for attribute, bit in ENABLE_BITS.items():
                        value = element.get(attribute)
                        if value is None:
                            continue
                        expect(name, f"object style {style['name']} {attribute}", bit in style["enableBits"],
                               value == "true")
        expect(name, "TOC styles", styles["tocStyles"], len(list(root.iter("TOCStyle"))))
        expect(name, "trap presets", styles["trapPresets"], len(list(root.iter("TrapPreset"))))
        by_number = {kind: {s["number"]: s["name"] for s in styles[kind]} for kind, _ in KINDS}

        # Stories.
        parts = [n for n in archive.namelist() if n.startswith("Stories/")]
        stories = {s["Self"]: s for s in model["idml.stories"]}
        expect(name, "story count", len(stories), len(parts))
        expect(name, "backing stories", len(model["idml.backingStories"]), 1)
        for part in parts:
            story_element = parse(archive.read(part)).find("Story")
            if story_element is None:
                failures.append(f"{name}: {part} holds no Story")
                continue
            self_id = int(story_element.get("Self", "u0")[1:], 16)
            story = stories.get(self_id)
            if story is None:
                failures.append(f"{name}: story {story_element.get('Self')} not read")
                continue
            text = StoryText()
            own = []
            text.walk(story_element, own, True)
            own_text = "".join(own)
            expect(name, f"{part} text", story["text"], own_text + "\r" + "".join(text.later))
            expect(name, f"{part} text length", story["textLength"], len(own_text.encode("utf-16-le")) // 2)
            for label, references, runs, kind, prefix in (
                    ("paragraph", text.paragraphs, story["paragraphRuns"], "paragraph", "ParagraphStyle"),
                    ("character", text.characters, story["characterRuns"], "character", "CharacterStyle")):
                own_runs = runs[:len(references)]
                expect(name, f"{part} {label} runs", len(own_runs), len(references))
                applied = [by_number[kind].get(run[2]) if run[2] else None for run in own_runs]
                wanted = [style_name(r, prefix) if r and r != "n" else None for r in references]
                expect(name, f"{part} {label} styles", applied, wanted)
                if own_runs:
                    # Ranges nested in one another share their text; the
                    # outermost ones follow one another without gaps.
                    ends = [run[1] for run in own_runs]
                    gaps = [i for i in range(1, len(own_runs))
                            if own_runs[i][0] != own_runs[i - 1][1] and own_runs[i][0] not in ends[:i]
                            and own_runs[i][0] != own_runs[i - 1][0]]
                    expect(name, f"{part} {label} runs start", own_runs[0][0], 0)
                    expect(name, f"{part} {label} runs end", max(ends), story["textLength"])
                    expect(name, f"{part} {label} run gaps", gaps, [])

for failure in failures:
    print(failure)
print(f"{len(packages)} packages, {len(failures)} differences")
sys.exit(1 if failures else 0)
PY
