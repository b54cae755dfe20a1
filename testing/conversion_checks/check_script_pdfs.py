#!/usr/bin/python3
"""Converts the Hebrew, Latin, Arabic, vertical Japanese and Greek PDFs that
make_script_pdfs.py writes and checks what a reader of the packages and of
the drawn pages needs:

  - every story holding Hebrew or Arabic letters has StoryDirection
    RightToLeftDirection, its paragraphs' styles ParagraphDirection
    RightToLeftDirection, and no range of such letters is marked
    LeftToRightDirection while some are RightToLeftDirection (on the range
    or its character style);
  - every story of the vertical Japanese page is a vertical story
    (StoryOrientation Vertical);
  - the Hebrew table as a layout program writes it becomes one table whose
    columns stand in the source's visual order, each cell with its text;
  - the share of each file's words the drawn pages still show
    (scripts/visible-words.py) stays at or above its floor;
  - copies of the Hebrew, Arabic, Japanese and Greek files whose fonts lose
    their ToUnicode maps (their embedded subsets have neither character maps
    nor glyph names) still read as their letters: the glyphs are told by
    their pictures, compared with the installed fonts the subsets were made
    from.

    check_script_pdfs.py DSMODEL DSCONVERT

Exits with 77 when Pango, a font for one of the scripts or poppler-utils is
missing.
"""

import importlib.util
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RIGHT_TO_LEFT = re.compile("[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]")
# Floors of the visible-words share, in per cent.
FLOORS = {"hebrew-table.pdf": 95, "latin-table.pdf": 95, "hebrew-layout-table.pdf": 95,
          "arabic-paragraph.pdf": 95, "vertical-japanese.pdf": 95,
          "greek-paragraph.pdf": 95}


def style_attributes(styles, kind, name):
    match = re.search(r'<%s Self="%s"[^>]*>' % (kind, re.escape(name)), styles)
    return match.group(0) if match else ""


def check_package(package, failures):
    with zipfile.ZipFile(package) as archive:
        styles = archive.read("Resources/Styles.xml").decode("utf-8")
        stories = [archive.read(name).decode("utf-8") for name in archive.namelist()
                   if name.startswith("Stories/")]
    right_to_left_ranges = 0
    for story in stories:
        if not RIGHT_TO_LEFT.search(story):
            continue
        if 'StoryDirection="RightToLeftDirection"' not in story:
            failures.append(f"{package}: a right-to-left story without StoryDirection RightToLeft")
        for paragraph in re.findall(r'<ParagraphStyleRange [^>]*>', story):
            applied = re.search(r'AppliedParagraphStyle="([^"]*)"', paragraph).group(1)
            element = style_attributes(styles, "ParagraphStyle", applied)
            if 'ParagraphDirection="RightToLeftDirection"' not in paragraph + element:
                failures.append(f"{package}: paragraph style {applied} is not right to left")
        for attributes, body in re.findall(
                r'(<CharacterStyleRange [^>]*>)(.*?)</CharacterStyleRange>', story, re.S):
            text = "".join(re.findall(r"<Content>([^<]*)</Content>", body))
            if not RIGHT_TO_LEFT.search(text):
                continue
            applied = re.search(r'AppliedCharacterStyle="([^"]*)"', attributes).group(1)
            combined = attributes + style_attributes(styles, "CharacterStyle", applied)
            if 'CharacterDirection="LeftToRightDirection"' in attributes:
                failures.append(f"{package}: {text!r} is marked left to right")
            if 'CharacterDirection="RightToLeftDirection"' in combined:
                right_to_left_ranges += 1
    if right_to_left_ranges == 0:
        failures.append(f"{package}: no range is marked RightToLeftDirection")


CJK = re.compile("[\u3040-\u30ff\u3400-\u4dbf\u4e00-\u9fff]")


def check_vertical_package(package, failures):
    """Every story of the vertical page's package holding Japanese text is
    a vertical story."""
    with zipfile.ZipFile(package) as archive:
        stories = [archive.read(name).decode("utf-8") for name in archive.namelist()
                   if name.startswith("Stories/")]
    vertical = 0
    for story in stories:
        if not CJK.search(story):
            continue
        if 'StoryOrientation="Vertical"' not in story:
            failures.append(f"{package}: a story of Japanese text is not vertical")
        else:
            vertical += 1
    if vertical == 0:
        failures.append(f"{package}: no vertical story")


def check_table_columns(package, rows, failures):
    """The package of the layout program's Hebrew table holds one table
    whose columns stand in the source's visual order: the maker sets the
    first column of ROWS rightmost, so a left-to-right table lists them
    reversed, a right-to-left one as they are; each cell holds its text."""
    with zipfile.ZipFile(package) as archive:
        stories = [archive.read(name).decode("utf-8") for name in archive.namelist()
                   if name.startswith("Stories/")]
    tables = [story for story in stories if "<Table " in story]
    if len(tables) != 1:
        failures.append(f"{package}: {len(tables)} tables, not 1")
        return
    direction = re.search(r'<Table [^>]*TableDirection="([^"]*)"', tables[0])
    leftwards = direction is not None and direction.group(1) == "RightToLeftDirection"
    cells = {}
    for column, row, body in re.findall(r'<Cell [^>]*Name="(\d+):(\d+)"[^>]*>(.*?)</Cell>',
                                        tables[0], re.S):
        cells[(int(column), int(row))] = "".join(re.findall(r"<Content>([^<]*)</Content>",
                                                            body)).strip()
    for row, texts in enumerate(rows):
        expected = list(texts) if leftwards else list(reversed(texts))
        found = [cells.get((column, row), "") for column in range(len(expected))]
        if found != expected:
            failures.append(f"{package}: row {row} holds {found}, not {expected}")


# Floors of the words the copies without ToUnicode maps show, in per cent.
# Their letters are all read; what is lost is the Arabic marks drawn as one
# glyph of two (shadda with a vowel), which no installed font maps to
# characters, and some spaces between right-to-left words and cells. Of the
# Greek page the words lost are those with letters that the font draws as
# Latin ones and shows before its first Greek letter (the omicron of its
# first word, the epsilon an IPA letter), which then read as Latin
# throughout.
UNMAPPED_FLOORS = {"hebrew-table.pdf": 70, "arabic-paragraph.pdf": 45,
                   "vertical-japanese.pdf": 90, "greek-paragraph.pdf": 50}


def without_to_unicode(source, target):
    """Writes a copy of SOURCE whose font dictionaries name no ToUnicode
    map: each reference is blanked out in place, so that the offsets of the
    cross-reference table stay right."""
    with open(source, "rb") as handle:
        data = handle.read()
    blanked = re.sub(rb"/ToUnicode\s+\d+\s+\d+\s+R", lambda m: b" " * len(m.group(0)), data)
    if blanked == data:
        return False
    with open(target, "wb") as handle:
        handle.write(blanked)
    return True


def unmapped_share(dsconvert, original, copy, folder):
    """The share of ORIGINAL's words (as text extraction reads them) that
    the pages of COPY, converted and drawn back, show: the copy itself has
    no text to read."""
    spec = importlib.util.spec_from_file_location(
        "visible_words", os.path.join(ROOT, "scripts", "visible-words.py"))
    measure = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(measure)
    out = os.path.join(folder, os.path.basename(copy) + "_drawn")
    os.makedirs(out, exist_ok=True)
    run = subprocess.run([dsconvert, copy, "--type", "pdf", "--out", out],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True, check=False)
    written = [line for line in run.stdout.splitlines() if line.endswith(".pdf")]
    if run.returncode != 0 or len(written) != 1:
        return 0.0
    source = measure.page_words(original, 1)[0]
    drawn = measure.page_words(written[0], 1)[0]
    total = sum(source.values())
    return 100.0 * sum((source & drawn).values()) / total if total else 0.0


def maker():
    spec = importlib.util.spec_from_file_location("make_script_pdfs",
                                                  os.path.join(HERE, "make_script_pdfs.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dsmodel, dsconvert = sys.argv[1:]
    for tool in ("pdftotext", "pdfinfo"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed")
            return SKIP
    with tempfile.TemporaryDirectory(prefix="script-pdfs-") as folder:
        made = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_script_pdfs.py"),
                               folder], stdout=subprocess.PIPE, text=True, check=False)
        if made.returncode == SKIP:
            print(made.stdout.strip())
            return SKIP
        if made.returncode != 0:
            print("make_script_pdfs.py failed")
            return 1
        failures = []
        for name in ("hebrew-table.pdf", "hebrew-layout-table.pdf", "arabic-paragraph.pdf",
                     "vertical-japanese.pdf"):
            out = os.path.join(folder, name + "_idml")
            subprocess.run([dsmodel, os.path.join(folder, name), "--to-idml", out],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
            packages = [os.path.join(out, entry) for entry in os.listdir(out)
                        if entry.endswith(".idml")] if os.path.isdir(out) else []
            if len(packages) != 1:
                failures.append(f"{name}: no package written")
                continue
            if name == "vertical-japanese.pdf":
                check_vertical_package(packages[0], failures)
            elif name == "hebrew-layout-table.pdf":
                check_table_columns(packages[0], maker().HEBREW_ROWS, failures)
            else:
                check_package(packages[0], failures)
        for name, floor in FLOORS.items():
            measured = subprocess.run(
                [sys.executable, os.path.join(ROOT, "scripts", "visible-words.py"), dsconvert,
                 "--min-words", "1", "--floor-each", str(floor), os.path.join(folder, name)],
                stdout=subprocess.PIPE, text=True, check=False)
            print(measured.stdout.strip())
            if measured.returncode != 0:
                failures.append(f"{name}: visible words below {floor} %")
        for name, floor in UNMAPPED_FLOORS.items():
            copy = os.path.join(folder, "unmapped-" + name)
            if not without_to_unicode(os.path.join(folder, name), copy):
                failures.append(f"{name}: no ToUnicode reference to take out")
                continue
            share = unmapped_share(dsconvert, os.path.join(folder, name), copy, folder)
            print(f"unmapped-{name}: {share:.1f} % of the words visible")
            if share < floor:
                failures.append(f"unmapped-{name}: visible words below {floor} %")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
