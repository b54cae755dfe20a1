#!/usr/bin/env python3
"""QuarkXPress projects of the shared corpus converted as a user would:
`cantry -convertToIDML` on a copy of each project exits 0 and writes one
package whose parts validate with jing; the text frames and text paths of
each chain name each other both ways, share their story and end; Scribus
opens the package with the page count that the independent qxp2raw prints;
and `ardix -convertToIDML` refuses the project (the ardix edition opens
PDF). Exits 77 (skipped) without the corpus.
  check-quark-conversion.py ARDIX CORPUS_DIR SCHEMAS_DIR"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idml_jing import jing_errors  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OPEN_IDML = os.path.join(HERE, "..", "scribus", "open-idml.sh")

failures = []


def fail(name, message):
    failures.append(f"{name}: {message}")


def oracle_pages(project):
    """The page count qxp2raw prints, or None without it."""
    if shutil.which("qxp2raw") is None:
        return None
    run = subprocess.run(["qxp2raw", project], capture_output=True, text=True, errors="replace")
    return run.stdout.count("startPage(")


def chain_frames(archive):
    """Every TextFrame and TextPath of the spreads: Self → (ParentStory,
    PreviousTextFrame, NextTextFrame)."""
    frames = {}
    for part in archive.namelist():
        if not (part.startswith("Spreads/") or part.startswith("MasterSpreads/")) or not part.endswith(".xml"):
            continue
        for element in ET.fromstring(archive.read(part)).iter():
            if element.tag in ("TextFrame", "TextPath"):
                frames[element.get("Self")] = (element.get("ParentStory"), element.get("PreviousTextFrame", "n"),
                                               element.get("NextTextFrame", "n"))
    return frames


def check_chains(name, archive):
    frames = chain_frames(archive)
    for self, (story, previous, following) in frames.items():
        for link, back_index in ((following, 1), (previous, 2)):
            if link == "n":
                continue
            if link not in frames:
                fail(name, f"{self} links to {link}, which is no text frame or text path")
                continue
            if frames[link][back_index] != self:
                fail(name, f"{self} links to {link}, which does not link back")
            if frames[link][0] != story:
                fail(name, f"{self} and {link} are chained but show stories {story} and {frames[link][0]}")
    for self in frames:
        seen = {self}
        link = frames[self][2]
        while link != "n" and link in frames:
            if link in seen:
                fail(name, f"the chain from {self} comes back to {link}")
                break
            seen.add(link)
            link = frames[link][2]


def oracle_text(project):
    """The paragraphs qxp2raw prints: (paragraph properties, [(character,
    span properties)]) each; None without qxp2raw."""
    if shutil.which("qxp2raw") is None:
        return None
    run = subprocess.run(["qxp2raw", project], capture_output=True, text=True, errors="replace")
    paragraphs, span = [], {}

    def properties(line):
        inside = line[line.index("(") + 1:line.rindex(")")]
        return dict(part.split(": ", 1) for part in re.split(r", (?=[a-z]+:[a-z-]+: )", inside) if ": " in part)

    for line in run.stdout.splitlines():
        word = line.strip()
        if word.startswith("openParagraph"):
            paragraphs.append((properties(word), []))
        elif word.startswith("openSpan"):
            span = properties(word)
        elif word.startswith("insertText") and paragraphs:
            paragraphs[-1][1].extend((character, span) for character in word[len("insertText ("):-1])
        elif word == "insertSpace" and paragraphs:
            paragraphs[-1][1].append((" ", span))
        elif word == "insertTab" and paragraphs:
            paragraphs[-1][1].append(("\t", span))
    return paragraphs


def oracle_attributes(span):
    """What a span of qxp2raw says of a character, in the package's terms."""
    position = span.get("style:text-position", "0%").split()[0]
    return {
        "font": span.get("style:font-name"),
        "size": round(float(span.get("fo:font-size", "0pt")[:-2]), 2),
        "bold": span.get("fo:font-weight") == "bold",
        "italic": span.get("fo:font-style") == "italic",
        "underline": "style:text-underline-type" in span,
        "strike": "style:text-line-through-type" in span,
        "caps": {"capitalize": "AllCaps"}.get(span.get("fo:text-transform"),
                                             {"small-caps": "SmallCaps"}.get(span.get("fo:font-variant"), "Normal")),
        "position": {"33": "Superscript", "-33": "Subscript", "50": "Superior"}.get(
            position.split(".")[0].rstrip("%"), "Normal"),
    }


class Styles:
    """Character and paragraph styles of a package, resolved along BasedOn."""

    def __init__(self, archive):
        self.styles = {}
        root = ET.fromstring(archive.read("Resources/Styles.xml"))
        for element in root.iter():
            if element.tag in ("CharacterStyle", "ParagraphStyle"):
                self.styles[element.get("Self")] = element

    def value(self, self_id, name):
        seen = set()
        while self_id in self.styles and self_id not in seen:
            seen.add(self_id)
            style = self.styles[self_id]
            found = attribute(style, name)
            if found is not None:
                return found
            based = style.find("Properties/BasedOn")
            self_id = based.text if based is not None else None
        return None


def attribute(element, name):
    """An attribute of a text range or style, or its Properties child."""
    if element.get(name) is not None:
        return element.get(name)
    child = element.find("Properties/" + name)
    return child.text if child is not None else None


def package_paragraphs(archive, styles):
    """The paragraphs of the package's stories in story order: (paragraph
    values, [(character, character values)])."""
    names = ["AppliedFont", "PointSize", "FontStyle", "Underline", "StrikeThru", "Capitalization", "Position",
             "VerticalScale", "BaselineShift"]
    paragraph_names = ["Justification", "Leading", "AutoLeading"]
    paragraphs = []
    for part in sorted(name for name in archive.namelist() if name.startswith("Stories/")):
        story = ET.fromstring(archive.read(part)).find("Story")
        if story is None:
            continue
        current = None
        for paragraph_range in story.iter("ParagraphStyleRange"):
            paragraph_style = paragraph_range.get("AppliedParagraphStyle")

            def paragraph_value(name):
                found = attribute(paragraph_range, name)
                return found if found is not None else styles.value(paragraph_style, name)

            values = {name: paragraph_value(name) for name in paragraph_names}
            if current is None or current[0] != values:
                current = (values, [])
                paragraphs.append(current)
            for character_range in paragraph_range.iter("CharacterStyleRange"):
                character_style = character_range.get("AppliedCharacterStyle")
                resolved = {}
                for name in names:
                    found = attribute(character_range, name)
                    if found is None:
                        found = styles.value(character_style, name)
                    if found is None:
                        found = paragraph_value(name)
                    resolved[name] = found
                for child in character_range:
                    if child.tag == "Content":
                        current[1].extend((character, resolved) for character in (child.text or ""))
                    elif child.tag == "Br":
                        current = (values, [])
                        paragraphs.append(current)
    return [paragraph for paragraph in paragraphs if paragraph[1]]


def package_attributes(values):
    font_style = values.get("FontStyle") or ""
    return {
        "font": values.get("AppliedFont"),
        "size": round(float(values.get("PointSize") or 12), 2),
        "bold": "Bold" in font_style,
        "italic": "Italic" in font_style or "Oblique" in font_style,
        "underline": values.get("Underline") == "true",
        "strike": values.get("StrikeThru") == "true",
        "caps": values.get("Capitalization") or "Normal",
        "position": position(values),
    }


def position(values):
    """Superior text is written as text scaled down and raised, not as a
    position of its own."""
    if (values.get("Position") or "Normal") == "Normal" and float(values.get("VerticalScale") or 100) < 100 \
            and float(values.get("BaselineShift") or 0) > 0:
        return "Superior"
    return values.get("Position") or "Normal"


JUSTIFICATION = {"left": {"LeftAlign"}, "center": {"CenterAlign"}, "end": {"RightAlign"},
                 "justify": {"LeftJustified", "CenterJustified", "RightJustified", "FullyJustified"}}


def check_attributes(name, archive, project):
    """Every character's attributes and every paragraph's justification and
    leading against qxp2raw's spans and paragraphs."""
    expected = oracle_text(project)
    if expected is None:
        return
    expected = [paragraph for paragraph in expected if paragraph[1]]
    found = package_paragraphs(archive, Styles(archive))
    if [len(p[1]) for p in found] != [len(p[1]) for p in expected]:
        fail(name, "paragraph lengths %s, qxp2raw %s" % ([len(p[1]) for p in found], [len(p[1]) for p in expected]))
        return
    for index, ((paragraph, characters), (want_paragraph, want_characters)) in enumerate(zip(found, expected)):
        align = want_paragraph.get("fo:text-align", "left")
        if paragraph["Justification"] not in JUSTIFICATION.get(align, set()):
            fail(name, f"paragraph {index + 1} is {paragraph['Justification']}, qxp2raw {align}")
        leading = paragraph["Leading"]
        sizes = [float(values.get("PointSize") or 12) for _, values in characters]
        if leading in (None, "Auto"):
            leading = max(sizes) * float(paragraph["AutoLeading"] or 120) / 100
        want_leading = float(want_paragraph.get("fo:line-height", "0pt")[:-2])
        if abs(float(leading) - want_leading) > 0.01:
            fail(name, f"paragraph {index + 1} leads {leading}, qxp2raw {want_leading}")
        text = "".join(character for character, _ in characters)
        for offset, ((character, values), (want_character, span)) in enumerate(zip(characters, want_characters)):
            ours, theirs = package_attributes(values), oracle_attributes(span)
            if character != want_character or ours != theirs:
                differences = {key: (ours[key], theirs[key]) for key in ours if ours[key] != theirs[key]}
                fail(name, f"paragraph {index + 1} {text!r} at {offset}: {character!r} {differences}")
                break


def convert(program, project, folder):
    """Converts a copy of the project in its own folder: (exit, package or None)."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, os.path.basename(project))
    shutil.copyfile(project, copy)
    run = subprocess.run([program, "-convertToIDML", copy], capture_output=True, text=True, timeout=600)
    written = glob.glob(os.path.join(folder, "*_idml", "*.idml"))
    return run.returncode, (written[0] if len(written) == 1 else None)


def main():
    ardix, corpus, schemas = sys.argv[1], sys.argv[2], sys.argv[3]
    cantry = os.path.join(os.path.dirname(ardix), "cantry")
    projects = sorted(glob.glob(os.path.join(corpus, "qxp", "*.qxd")))
    if not projects:
        print(f"SKIP: no QuarkXPress projects under {corpus}")
        return 77
    with_jing = shutil.which("jing") is not None and os.path.isdir(schemas)
    with_scribus = all(shutil.which(tool) for tool in ("scribus", "xvfb-run", "xdotool"))
    if not with_jing:
        print("jing or the schemas are missing: parts not validated")
    if not with_scribus:
        print("Scribus, xvfb-run or xdotool is missing: packages not opened in Scribus")
    work = tempfile.mkdtemp()
    try:
        for project in projects:
            name = os.path.basename(project)
            stem = os.path.splitext(name)[0]
            status, package = convert(cantry, project, os.path.join(work, stem))
            if status != 0 or package is None:
                fail(name, f"cantry -convertToIDML answered {status} and wrote {package}")
                continue
            with zipfile.ZipFile(package) as archive:
                check_chains(name, archive)
                if name == "qxp40mac-formatting.qxd":
                    check_attributes(name, archive, project)
                if with_jing:
                    for prefix, messages in jing_errors(schemas, archive, os.path.join(work, stem + "-parts")).items():
                        for message in sorted(messages)[:3]:
                            fail(name, f"jing {prefix}: {message}")
            expected = oracle_pages(project)
            if with_scribus and expected is not None:
                run = subprocess.run(["bash", OPEN_IDML, package], capture_output=True, text=True)
                words = run.stdout.split()
                if run.returncode != 0 or len(words) < 2 or words[0] != "pages":
                    fail(name, f"Scribus did not open the package: {run.stdout.strip()} {run.stderr.strip()}")
                elif int(words[1]) != expected:
                    fail(name, f"Scribus finds {words[1]} pages, qxp2raw {expected}")
            refused, refused_package = convert(ardix, project, os.path.join(work, stem + "-ardix"))
            if refused == 0 or refused_package is not None:
                fail(name, f"ardix -convertToIDML answered {refused} and wrote {refused_package}")
            print(f"{name}: converted and checked")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for line in failures:
        print("FAIL", line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
