#!/usr/bin/env python3
"""Compares what a reader sees of each word of a PDF with the same word of
the IDML package converted from it.

PDF side: `mutool trace` gives every text span with its font name and text
rendering matrix and the current transformation matrix of its text object;
the word's glyph height and width come from their product (page space).
Package side: the stories' words with their attributes resolved as a layout
program does: the character range, its character style chain, the paragraph
range, its paragraph style chain, then the defaults.

Words are paired by their text, page by page first (a word of a PDF page
with a word of a story whose first frame stands on the spread of that page),
then across the document for what is left (the n-th occurrence of a text on
one side with the n-th on the other). Per file it prints the share of paired words
whose height is within 0.25 pt, width within 5 %, and family, bold and
italic equal.

    word_attribute_check.py [--ardix PROGRAM] FILE.pdf [PACKAGE.idml] ...

A PDF without a package after it is converted with PROGRAM (ardix
-convertToIDML) into a temporary folder first.
"""

import argparse
import difflib
import html
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile
from collections import defaultdict

HEIGHT_TOLERANCE = 0.25  # points
WIDTH_TOLERANCE = 0.05   # share of the width
TEXT_ELEMENTS = ("fill_text", "stroke_text", "clip_text", "clip_stroke_text", "ignore_text")
# A gap between two glyphs wider than this share of the size ends a word.
WORD_GAP = 0.25
# Runs of at least this many equal words in order pair at once.
MATCHED_RUN = 3
BOLD = re.compile(r"bold|black|heavy|demi|semibd|ultra|extrab|fett", re.I)
ITALIC = re.compile(r"italic|oblique|ital|slanted|kursiv|(?:^|[^a-z])it$|[a-z]it$|obl$", re.I)
DEFAULTS = {"PointSize": "12", "HorizontalScale": "100", "VerticalScale": "100", "Skew": "0",
            "AppliedFont": "Minion Pro", "FontStyle": "Regular", "Position": "Normal"}
# Superscript and subscript sizes (percent) where the preferences give none.
SCRIPT_SIZES = {"Superscript": 58.3, "Subscript": 58.3}


class Word:
    __slots__ = ("text", "height", "width", "family", "bold", "italic", "font", "page", "spread")

    def __init__(self, text, height, width, family, bold, italic, font="", page=None):
        self.text, self.height, self.width = text, height, width
        self.family, self.bold, self.italic, self.font = family, bold, italic, font
        # The PDF page (0-based) and the package spread the word stands on; None when unknown.
        self.page, self.spread = page, None


class PackageWords(list):
    """A package's words with the number of pages of each of its spreads."""

    def __init__(self, words=(), pages_per_spread=()):
        super().__init__(words)
        self.pages_per_spread = list(pages_per_spread)


# ---------------------------------------------------------------- fonts

def normalised(name):
    return re.sub(r"[^a-z0-9]", "", name.lower())


def postscript_parts(font):
    """(family part, style part) of a PostScript font name."""
    name = re.sub(r"^[A-Z]{6}\+", "", font)
    for separator in ("-", ","):
        if separator in name:
            family, style = name.split(separator, 1)
            return family, style
    # A style glued to the family: TimesNewRomanBold, ArialItalic.
    match = re.search(r"(Bold|Italic|Oblique|Black|Semibold|Regular)+\w*$", name)
    if match and match.start() > 0:
        return name[:match.start()], name[match.start():]
    return name, ""


def style_flags(style):
    return bool(BOLD.search(style)), bool(ITALIC.search(style.strip()))


def families_equal(idml_family, pdf_family):
    a, b = normalised(idml_family), normalised(pdf_family)
    for suffix in ("psmt", "mt", "ps"):
        if b.endswith(suffix) and len(b) > len(suffix) + 2:
            b = b[: -len(suffix)]
            break
    if not a or not b:
        return a == b
    shorter = min(len(a), len(b))
    return (a.startswith(b) or b.startswith(a)) and shorter >= min(3, max(len(a), len(b)))


# ---------------------------------------------------------------- PDF side

def numbers(text):
    return [float(value) for value in text.split()]


def glyph_metrics(trm, ctm):
    """Height, width (points) and skew of one em in page space."""
    a, b, c, d = trm
    A, B, C, D = ctm[:4]
    x = (a * A + b * C, a * B + b * D)
    y = (c * A + d * C, c * B + d * D)
    width = math.hypot(*x)
    if width == 0:
        return 0.0, 0.0
    height = abs(x[0] * y[1] - x[1] * y[0]) / width
    return height, width


ATTRIBUTE = re.compile(r'(\w+)="([^"]*)"')


def attributes(line):
    return {key: html.unescape(value) for key, value in ATTRIBUTE.findall(line)}


def pdf_words(trace_text):
    """The words of a `mutool trace` listing."""
    words = []
    ctm = [1, 0, 0, 1, 0, 0]
    page = -1
    span = None
    current = []  # glyph characters of the word being read
    last = None   # (x, y, advance) of the previous glyph, in text space

    def finish():
        if current and span is not None:
            text = "".join(current)
            family, style = postscript_parts(span["font"])
            bold, italic = style_flags(style)
            words.append(Word(text, span["height"], span["width"], family, bold, italic,
                              span["font"], page))
        current.clear()

    for line in trace_text.splitlines():
        stripped = line.lstrip()
        if stripped.startswith("<g "):
            if span is None:
                continue
            values = attributes(stripped)
            character = values.get("unicode", "")
            try:
                x, y = float(values.get("x", 0)), float(values.get("y", 0))
                advance = float(values.get("adv", 0))
            except ValueError:
                x = y = advance = 0.0
            if last is not None:
                ex = last[0] + last[2] * span["trm"][0]
                ey = last[1] + last[2] * span["trm"][1]
                size = math.hypot(span["trm"][2], span["trm"][3]) or 1
                if math.hypot(x - ex, y - ey) > WORD_GAP * size:
                    finish()
            last = (x, y, advance)
            if not character or character.isspace() or character in "\u00a0\u200b":
                finish()
                continue
            current.append(character)
        elif stripped.startswith("<span "):
            finish()
            values = attributes(stripped)
            trm = numbers(values.get("trm", "1 0 0 1"))
            height, width = glyph_metrics(trm, ctm)
            span = {"font": values.get("font", ""), "trm": trm, "height": height, "width": width}
            last = None
        elif stripped.startswith("<page "):
            finish()
            page += 1
        elif stripped.startswith("</span"):
            finish()
            span = None
            last = None
        elif any(stripped.startswith("<" + name + " ") for name in TEXT_ELEMENTS):
            values = attributes(stripped)
            ctm = numbers(values.get("transform", "1 0 0 1 0 0"))
    finish()
    return words


def trace(pdf):
    result = subprocess.run(["mutool", "trace", pdf], capture_output=True, text=True,
                            errors="replace", check=False)
    return result.stdout


# ---------------------------------------------------------------- package side

class Styles:
    """The package's character and paragraph styles by their Self."""

    def __init__(self, styles_xml, preferences_xml=None):
        self.styles = {}
        self.script_sizes = dict(SCRIPT_SIZES)
        if preferences_xml is not None:
            for element in ET.fromstring(preferences_xml).iter("TextPreference"):
                for position in SCRIPT_SIZES:
                    size = element.attrib.get(position + "Size")
                    if size is not None:
                        self.script_sizes[position] = as_number(size, SCRIPT_SIZES[position])
        if styles_xml is None:
            return
        root = ET.fromstring(styles_xml)
        for element in root.iter():
            if element.tag in ("CharacterStyle", "ParagraphStyle") and "Self" in element.attrib:
                values = dict(element.attrib)
                properties = element.find("Properties")
                if properties is not None:
                    for child in properties:
                        if child.text is not None and child.tag in ("AppliedFont", "BasedOn"):
                            values[child.tag] = child.text
                self.styles[element.attrib["Self"]] = values

    def lookup(self, self_name, key):
        seen = set()
        while self_name and self_name not in seen:
            seen.add(self_name)
            style = self.styles.get(self_name)
            if style is None:
                return None
            if key in style and key != "BasedOn":
                return style[key]
            self_name = style.get("BasedOn")
        return None


def range_values(element):
    values = dict(element.attrib)
    properties = element.find("Properties")
    if properties is not None:
        for child in properties:
            if child.tag == "AppliedFont" and child.text is not None:
                values["AppliedFont"] = child.text
    return values


def resolve(key, character, paragraph, styles):
    if key in character:
        return character[key]
    value = styles.lookup(character.get("AppliedCharacterStyle"), key)
    if value is not None:
        return value
    if key in paragraph:
        return paragraph[key]
    value = styles.lookup(paragraph.get("AppliedParagraphStyle"), key)
    if value is not None:
        return value
    value = styles.lookup("ParagraphStyle/$ID/[No paragraph style]", key)
    return value if value is not None else DEFAULTS[key]


def as_number(text, fallback):
    try:
        return float(text)
    except (TypeError, ValueError):
        return fallback


def story_characters(story_root, styles):
    """(character, attributes) pairs of a story's text in order."""
    out = []

    def attributes_of(character, paragraph):
        get = lambda key: resolve(key, character, paragraph, styles)  # noqa: E731
        size = as_number(get("PointSize"), 12.0)
        # A superscript or subscript is drawn at its share of the size.
        size *= styles.script_sizes.get(get("Position"), 100.0) / 100
        height = size * as_number(get("VerticalScale"), 100.0) / 100
        width = size * as_number(get("HorizontalScale"), 100.0) / 100
        bold, italic = style_flags(get("FontStyle") or "")
        return (height, width, get("AppliedFont") or "", bold, italic)

    def walk_paragraph(paragraph_element):
        paragraph = range_values(paragraph_element)
        for character_element in paragraph_element:
            if character_element.tag != "CharacterStyleRange":
                walk_other(character_element)
                continue
            values = attributes_of(range_values(character_element), paragraph)
            for child in character_element:
                if child.tag == "Content":
                    for character in child.text or "":
                        out.append((character, values))
                elif child.tag == "Br":
                    out.append(("\n", values))
                elif child.tag == "TextVariableInstance":
                    for character in child.attrib.get("ResultText", ""):
                        out.append((character, values))
                elif child.tag == "Properties":
                    continue  # the range's attributes (AppliedFont …), not text
                else:
                    out.append(("\n", values))
                    walk_other(child)
                    out.append(("\n", values))

    def walk_other(element):
        for child in element:
            if child.tag == "ParagraphStyleRange":
                walk_paragraph(child)
                out.append(("\n", None))
            else:
                walk_other(child)

    walk_other(story_root)
    return out


def local_name(tag):
    return tag.rsplit("}", 1)[-1]


def story_spreads(archive, names):
    """{story Self: index of the spread of its first frame} and the page count
    of each spread, in the designmap's spread order."""
    if "designmap.xml" not in names:
        return {}, []
    try:
        designmap = ET.fromstring(archive.read("designmap.xml"))
    except ET.ParseError:
        return {}, []
    sources = [element.get("src") for element in designmap
               if local_name(element.tag) == "Spread" and element.get("src")]
    spreads, pages = {}, []
    for index, source in enumerate(sources):
        count = 0
        if source in names:
            try:
                root = ET.fromstring(archive.read(source))
            except ET.ParseError:
                root = None
            for element in root.iter() if root is not None else ():
                kind = local_name(element.tag)
                if kind == "Page":
                    count += 1
                elif kind == "TextFrame" and element.get("ParentStory"):
                    spreads.setdefault(element.get("ParentStory"), index)
        pages.append(count)
    return spreads, pages


def idml_words(package):
    words = PackageWords()
    with zipfile.ZipFile(package) as archive:
        names = archive.namelist()
        part = lambda name: archive.read(name) if name in names else None  # noqa: E731
        styles = Styles(part("Resources/Styles.xml"), part("Resources/Preferences.xml"))
        spreads, words.pages_per_spread = story_spreads(archive, names)
        for name in names:
            if not (name.startswith("Stories/") and name.endswith(".xml")):
                continue
            root = ET.fromstring(archive.read(name))
            story = next((element.get("Self") for element in root.iter()
                          if local_name(element.tag) == "Story" and element.get("Self")), None)
            spread = spreads.get(story)
            characters = story_characters(root, styles)
            current, values = [], None

            def finish():
                if current and values is not None:
                    height, width, font, bold, italic = values
                    words.append(Word("".join(current), height, width, font, bold, italic))
                    words[-1].spread = spread

            for character, attributes_ in characters + [(" ", None)]:
                if character.isspace() or character in "\u00a0\u200b\ufeff":
                    finish()
                    current, values = [], None
                    continue
                # A change of font or size ends a word, as a new span does on the PDF side.
                if current and attributes_ != values:
                    finish()
                    current = []
                if not current:
                    values = attributes_
                current.append(character)
    return words


# ---------------------------------------------------------------- shapes

def transform_point(matrix, x, y):
    a, b, c, d, e, f = matrix
    return a * x + c * y + e, b * x + d * y + f


def multiply(inner, outer):
    """The matrix that applies inner, then outer."""
    a, b, c, d, e, f = inner
    A, B, C, D, E, F = outer
    return (a * A + b * C, a * B + b * D, c * A + d * C, c * B + d * D,
            e * A + f * C + E, e * B + f * D + F)


def package_shapes(package):
    """(kind, fill colour values, anchors in page coordinates) of every
    rectangle, oval, polygon and graphic line of a package's spreads."""
    shapes = []
    with zipfile.ZipFile(package) as archive:
        colours = {}
        graphic = ET.fromstring(archive.read("Resources/Graphic.xml"))
        for colour in graphic.iter("Color"):
            values = [as_number(v, 0) for v in colour.attrib.get("ColorValue", "").split()]
            colours[colour.attrib.get("Self")] = (colour.attrib.get("Space"), values)
        for name in archive.namelist():
            if not (name.startswith("Spreads/") and name.endswith(".xml")):
                continue
            spread = ET.fromstring(archive.read(name)).find("Spread")
            page = spread.find("Page")
            origin = (0.0, 0.0)
            if page is not None:
                bounds = [as_number(v, 0) for v in page.attrib["GeometricBounds"].split()]
                page_matrix = [as_number(v, 0) for v in page.attrib["ItemTransform"].split()]
                origin = transform_point(page_matrix, bounds[1], bounds[0])

            def walk(element, matrix):
                for child in element:
                    own = child.attrib.get("ItemTransform")
                    inner = multiply([as_number(v, 0) for v in own.split()], matrix) if own \
                        else matrix
                    if child.tag in ("Rectangle", "Oval", "Polygon", "GraphicLine"):
                        anchors = []
                        # Its own outline, not those of the items it holds.
                        for point in child.findall("Properties/PathGeometry/GeometryPathType/"
                                                   "PathPointArray/PathPointType"):
                            x, y = (as_number(v, 0) for v in point.attrib["Anchor"].split())
                            x, y = transform_point(inner, x, y)
                            anchors.append((x - origin[0], y - origin[1]))
                        fill = colours.get(child.attrib.get("FillColor"))
                        shapes.append((child.tag, fill, anchors))
                    if child.tag in ("Group", "Rectangle", "Oval", "Polygon"):
                        walk(child, inner)

            walk(spread, (1, 0, 0, 1, 0, 0))
    return shapes


def same_outline(first, second, tolerance=1.0):
    """True when the anchor lists agree within tolerance, from any starting
    point and in either direction."""
    if len(first) != len(second) or not first:
        return False
    count = len(first)
    for order in (second, second[::-1]):
        for start in range(count):
            if all(math.hypot(first[i][0] - order[(start + i) % count][0],
                              first[i][1] - order[(start + i) % count][1]) <= tolerance
                   for i in range(count)):
                return True
    return False


def trace_fill_colours(trace_text):
    """(device colour values 0-255, centre of the path's anchors) of each
    filled path of a `mutool trace` listing."""
    fills = []
    current = None
    for line in trace_text.splitlines():
        stripped = line.strip()
        if stripped.startswith("<fill_path "):
            values = attributes(stripped)
            colour = [round(255 * float(v)) for v in values.get("color", "").split()]
            current = (colour, numbers(values.get("transform", "1 0 0 1 0 0")), [])
        elif stripped.startswith("</fill_path"):
            if current and current[2]:
                xs = [p[0] for p in current[2]]
                ys = [p[1] for p in current[2]]
                fills.append((current[0], ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)))
            current = None
        elif current is not None and (stripped.startswith("<moveto") or
                                      stripped.startswith("<lineto") or
                                      stripped.startswith("<curveto")):
            values = attributes(stripped)
            key = ("x3", "y3") if "x3" in values else ("x", "y")
            current[2].append(transform_point(current[1], float(values[key[0]]),
                                              float(values[key[1]])))
    return fills


# ---------------------------------------------------------------- comparison

def pairs(pdf, package):
    """(pdf word, package word) pairs, spread by spread first (the same
    sentence on several pages pairs on its own page), then over what is left
    on both sides (stories that run on to later spreads, pages the package
    does not place)."""
    counts = getattr(package, "pages_per_spread", [])
    spread_of_page = [index for index, count in enumerate(counts) for _ in range(count)]
    for word in pdf:
        word.spread = spread_of_page[word.page] \
            if word.page is not None and 0 <= word.page < len(spread_of_page) else None
    by_spread_pdf, by_spread_package = defaultdict(list), defaultdict(list)
    for word in pdf:
        if word.spread is not None:
            by_spread_pdf[word.spread].append(word)
    for word in package:
        if word.spread is not None:
            by_spread_package[word.spread].append(word)
    paired_pdf, paired_package = set(), set()
    for spread, words in by_spread_pdf.items():
        for word, other in pairs_by_text(words, by_spread_package.get(spread, [])):
            paired_pdf.add(id(word))
            paired_package.add(id(other))
            yield word, other
    yield from pairs_by_text([word for word in pdf if id(word) not in paired_pdf],
                             [word for word in package if id(word) not in paired_package])


def pairs_by_text(pdf, package):
    """(pdf word, package word) pairs: first runs of equal texts in order
    (MATCHED_RUN words or more), then words between the same neighbours,
    then the rest by text, each with the occurrence at the nearest
    relative place, then a word of one side inside an unpaired word of the
    other (a glyph whose text holds several words)."""
    taken_pdf, taken_package = set(), set()
    matcher = difflib.SequenceMatcher(None, [w.text for w in pdf], [w.text for w in package],
                                      autojunk=False)
    for block in matcher.get_matching_blocks():
        if block.size < MATCHED_RUN:
            continue
        for offset in range(block.size):
            taken_pdf.add(block.a + offset)
            taken_package.add(block.b + offset)
            yield pdf[block.a + offset], package[block.b + offset]
    # Then words between the same neighbours.
    def context(words, index):
        before = words[index - 1].text if index > 0 else ""
        after = words[index + 1].text if index + 1 < len(words) else ""
        return before, words[index].text, after

    by_context = defaultdict(list)
    for index in range(len(package)):
        if index not in taken_package:
            by_context[context(package, index)].append(index)
    for index in range(len(pdf)):
        if index in taken_pdf:
            continue
        candidates = by_context.get(context(pdf, index))
        if candidates:
            other = candidates.pop(0)
            taken_pdf.add(index)
            taken_package.add(other)
            yield pdf[index], package[other]
    by_text = defaultdict(list)
    for index, word in enumerate(package):
        if index not in taken_package:
            by_text[word.text].append(index)
    left_pdf = []
    for index, word in enumerate(pdf):
        if index in taken_pdf:
            continue
        candidates = by_text.get(word.text)
        if candidates:
            # The occurrence at the nearest relative place in the text.
            place = index / max(1, len(pdf))
            nearest = min(range(len(candidates)),
                          key=lambda at: abs(candidates[at] / max(1, len(package)) - place))
            other = candidates.pop(nearest)
            taken_package.add(other)
            yield word, package[other]
        else:
            left_pdf.append(word)
    left_package = [package[i] for i in range(len(package)) if i not in taken_package]
    if len(left_pdf) * len(left_package) > 4000000:
        return
    used = set()
    for word in left_pdf:
        if len(word.text) < 2:
            continue
        for index, other in enumerate(left_package):
            if index not in used and (word.text in other.text or other.text in word.text) \
                    and len(other.text) >= 2:
                used.add(index)
                yield word, other
                break


def compare(pdf, package):
    """Counts of words, paired words and matches of one file."""
    counts = {"words": len(pdf), "paired": 0, "height": 0, "width": 0, "family": 0,
              "bold": 0, "italic": 0}
    misses = []
    for word, other in pairs(pdf, package):
        counts["paired"] += 1
        height = abs(word.height - other.height) <= HEIGHT_TOLERANCE
        width = word.width > 0 and abs(word.width - other.width) <= WIDTH_TOLERANCE * word.width
        family = families_equal(other.family, word.family)
        counts["height"] += height
        counts["width"] += width
        counts["family"] += family
        counts["bold"] += word.bold == other.bold
        counts["italic"] += word.italic == other.italic
        if not (height and width and family and word.bold == other.bold
                and word.italic == other.italic) and len(misses) < 8:
            misses.append((word, other))
    counts["misses"] = misses
    return counts


def share(part, whole):
    return 100.0 * part / whole if whole else 100.0


COLUMNS = ("height", "width", "family", "bold", "italic")


def print_header(out):
    out.write("%-48s %7s %7s" % ("file", "words", "paired") +
              "".join(" %7s" % column for column in COLUMNS) + "\n")


def print_row(out, name, counts):
    out.write("%-48s %7d %7d" % (name[-48:], counts["words"], counts["paired"]) +
              "".join(" %6.1f%%" % share(counts[column], counts["paired"]) for column in COLUMNS)
              + "\n")


def convert(ardix, pdf, folder):
    """The package ardix writes for pdf, converted inside folder; None on failure."""
    copy = os.path.join(folder, os.path.basename(pdf))
    if os.path.abspath(copy) != os.path.abspath(pdf):
        shutil.copyfile(pdf, copy)
    subprocess.run([ardix, "-convertToIDML", copy], capture_output=True, check=False,
                   timeout=600)
    stem = os.path.splitext(os.path.basename(pdf))[0]
    package = os.path.join(folder, stem + "_idml", stem + ".idml")
    return package if os.path.exists(package) else None


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--ardix", help="the ardix program that converts PDFs without a package")
    parser.add_argument("--misses", action="store_true", help="print a few unmatched words per file")
    parser.add_argument("--keep", help="convert into this folder and keep the packages")
    parser.add_argument("files", nargs="+")
    options = parser.parse_args(argv)
    if shutil.which("mutool") is None:
        sys.stderr.write("mutool is not installed\n")
        return 77
    jobs, index = [], 0
    while index < len(options.files):
        pdf = options.files[index]
        package = None
        if index + 1 < len(options.files) and options.files[index + 1].lower().endswith(".idml"):
            package = options.files[index + 1]
            index += 1
        jobs.append((pdf, package))
        index += 1
    totals = defaultdict(int)
    print_header(sys.stdout)
    with tempfile.TemporaryDirectory() as temporary:
        folder = options.keep or temporary
        if options.keep:
            os.makedirs(folder, exist_ok=True)
        for pdf, package in jobs:
            if package is None:
                if not options.ardix:
                    sys.stderr.write("%s: no package and no --ardix\n" % pdf)
                    continue
                package = convert(options.ardix, pdf, folder)
                if package is None:
                    sys.stdout.write("%-48s not converted\n" % os.path.basename(pdf)[-48:])
                    continue
            counts = compare(pdf_words(trace(pdf)), idml_words(package))
            print_row(sys.stdout, os.path.basename(pdf), counts)
            if options.misses:
                for word, other in counts["misses"]:
                    sys.stdout.write("    %r pdf %.2f/%.2f %s  idml %.2f/%.2f %s\n" % (
                        word.text, word.height, word.width, word.font, other.height, other.width,
                        other.family))
            for key in ("words", "paired") + COLUMNS:
                totals[key] += counts[key]
            sys.stdout.flush()
    if len(jobs) > 1:
        print_row(sys.stdout, "all", totals)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
