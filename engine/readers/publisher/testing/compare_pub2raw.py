#!/usr/bin/env python3
"""Compares an IDML package converted from a Publisher file with pub2raw's
drawing of the same file.

    compare_pub2raw.py RAW PACKAGE

RAW is pub2raw's output. Checked: every text object's text (white space
collapsed, a paragraph end per closed paragraph) is the text of one story
and every table cell's text that of one cell; along those texts each
character's font family, size (within 0.01 pt), weight, slope and colour
(within 1/255) and each paragraph's justification; every applied style is
defined in Styles.xml; every page item of a polygon's bounds has its fill
and stroke colour (within 1/255; no fill for "draw:fill: none", bitmap fills
left out). Within 0.01 in: the page count and page sizes; every text object, table object and picture polygon has a page item
of its bounds (a text box's bounds are those of the unstroked polygon drawn
just before it; a table's frame is 2 pt larger at the right and bottom);
every other polygon and path larger than a point lies within a page item
grown by half its stroke width; every page item holds an oracle object; and
each table's column widths, row heights and spans. Prints OK or the
mismatches, exit status 0 or 1."""

import re
import sys
import xml.etree.ElementTree as ET
import zipfile

TOLERANCE = 0.011


def inches(text):
    return float(text.replace("in", ""))


def read_oracle(path):
    pages, page, style, last_unstroked, table = [], None, {}, None, None
    for line in open(path, encoding="utf-8", errors="replace"):
        t = line.strip()
        if t.startswith("startPage"):
            d = dict(re.findall(r"(svg:\w+): ([\d.]+)in", t))
            page = {"w": inches(d["svg:width"]), "h": inches(d["svg:height"]), "text": [],
                    "table": [], "pic": [], "other": [], "arcs": [], "tables": [], "paints": []}
            pages.append(page)
        elif t.startswith("setStyle"):
            style = dict(re.findall(r"([\w:-]+): ([^,)]+)", t))
        elif t.startswith(("drawPolygon", "drawPath")):
            points = [(float(a), float(b)) for a, b in
                      re.findall(r"svg:x: (-?[\d.]+)in, svg:y: (-?[\d.]+)in", t)]
            if not points:
                continue
            xs, ys = [p[0] for p in points], [p[1] for p in points]
            box = (min(xs), min(ys), max(xs), max(ys))
            stroked = style.get("draw:stroke", "none") != "none"
            width = inches(style.get("svg:stroke-width", "0in")) if stroked else 0
            arcs = [(float(a), float(b)) for a, b in
                    re.findall(r"svg:rx: ([\d.]+)in, svg:ry: ([\d.]+)in", t)]
            if arcs:
                # An elliptical arc: its item is at most its ellipse's box.
                page["arcs"].append((box, 2 * max(a for a, _ in arcs), 4 * max(b for _, b in arcs)))
            elif style.get("draw:fill") == "bitmap":
                page["pic"].append(box)
            else:
                page["other"].append((box, width))
            if not stroked:
                last_unstroked = box
            if style.get("draw:fill") != "bitmap":
                fill = style.get("draw:fill-color") if style.get("draw:fill") == "solid" else None
                stroke = style.get("svg:stroke-color") if stroked else None
                page["paints"].append((box, fill, stroke, stroked))
        elif t.startswith("startTextObject"):
            page["text"].append(last_unstroked)
        elif t.startswith("startTableObject"):
            d = dict(re.findall(r"(svg:[a-z]+): (-?[\d.]+)in", t))
            x, y = inches(d["svg:x"]), inches(d["svg:y"])
            page["table"].append((x, y, x + inches(d["svg:width"]), y + inches(d["svg:height"])))
            table = {"cols": [float(v) for v in re.findall(r"style:column-width: ([\d.]+)in", t)],
                     "rows": [], "cells": {}, "covered": set()}
            page["tables"].append(table)
        elif t.startswith("openTableRow"):
            table["rows"].append(float(re.search(r"row-height: ([\d.]+)in", t).group(1)))
        elif t.startswith(("openTableCell", "insertCoveredTableCell")):
            place = (int(re.search(r"librevenge:column: (\d+)", t).group(1)),
                     int(re.search(r"librevenge:row: (\d+)", t).group(1)))
            if t.startswith("insertCovered"):
                table["covered"].add(place)
            else:
                columns = re.search(r"columns-spanned: (\d+)", t)
                rows = re.search(r"rows-spanned: (\d+)", t)
                table["cells"][place] = (int(columns.group(1)) if columns else 1,
                                         int(rows.group(1)) if rows else 1)
    return pages


def matrix(text):
    return [float(v) for v in text.split()]


def apply(m, x, y):
    return (m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5])


def read_package(path):
    package = zipfile.ZipFile(path)
    design = ET.fromstring(package.read("designmap.xml"))
    parts = [e.get("src") for e in design if e.tag.split("}")[-1] == "Spread" and e.get("src")]
    pages = []
    for part in parts:
        spread = ET.fromstring(package.read(part))[0]
        spread_pages, items, paints = [], [], []
        for element in spread:
            if element.tag == "Page":
                m = matrix(element.get("ItemTransform"))
                top, left, bottom, right = (float(v) for v in element.get("GeometricBounds").split())
                x, y = apply(m, left, top)
                spread_pages.append({"x": x, "y": y, "w": (right - left) / 72,
                                     "h": (bottom - top) / 72, "items": []})
            elif element.tag in ("Rectangle", "TextFrame", "GraphicLine", "Polygon", "Oval"):
                m = matrix(element.get("ItemTransform"))
                points = [apply(m, *(float(v) for v in p.get("Anchor").split()))
                          for p in element.iter("PathPointType")]
                if points:
                    xs, ys = [p[0] for p in points], [p[1] for p in points]
                    items.append((element.tag, (min(xs), min(ys), max(xs), max(ys))))
                    paints.append((element.get("FillColor"), element.get("FillTint"),
                                   element.get("StrokeColor"), element.get("StrokeTint")))
        for (tag, box), paint in zip(items, paints):
            page = spread_pages[0]
            page["items"].append((tag, ((box[0] - page["x"]) / 72, (box[1] - page["y"]) / 72,
                                        (box[2] - page["x"]) / 72, (box[3] - page["y"]) / 72)))
            page.setdefault("paints", []).append(paint)
        pages += spread_pages
    tables = []
    for name in sorted(package.namelist()):
        if not name.startswith("Stories/"):
            continue
        for table in ET.fromstring(package.read(name)).iter("Table"):
            cells = {}
            for cell in table.iter("Cell"):
                column, row = map(int, cell.get("Name").split(":"))
                cells[(column, row)] = (int(cell.get("ColumnSpan")), int(cell.get("RowSpan")))
            tables.append({"cols": [float(c.get("SingleColumnWidth")) / 72 for c in table.iter("Column")],
                           "rows": [float(r.get("SingleRowHeight", "0")) / 72 for r in table.iter("Row")],
                           "cells": cells})
    return pages, tables


PARAGRAPH_END = "\u00b6"
ALIGN = {"left": "LeftAlign", "center": "CenterAlign", "right": "RightAlign",
         "justify": "FullyJustified", "end": "RightAlign", "start": "LeftAlign"}


def collapse(text):
    return " ".join(text.split()).replace(" " + PARAGRAPH_END, PARAGRAPH_END).replace(
        PARAGRAPH_END + " ", PARAGRAPH_END).strip(PARAGRAPH_END + " ")


def read_oracle_text(path):
    """Text objects as (paragraph alignments, [(character, attributes)]) and
    table cell texts."""
    objects, cells, current, cell, span, alignments = [], [], None, None, {}, []
    for line in open(path, encoding="utf-8", errors="replace", newline="\n"):
        t = line.strip()
        if t.startswith("startTextObject"):
            current, alignments = [], []
        elif t.startswith("endTextObject"):
            objects.append((alignments, current))
            current = None
        elif t.startswith("openTableCell"):
            cell = []
        elif t.startswith("closeTableCell"):
            cells.append(collapse("".join(cell).replace(PARAGRAPH_END, " ")))
            cell = None
        elif t.startswith("openParagraph"):
            alignments.append(dict(re.findall(r"([\w:-]+): ([^,)]+)", t)).get("fo:text-align", "left"))
        elif t.startswith("openSpan"):
            span = dict(re.findall(r"([\w:-]+): ([^,)]+)", t))
        else:
            piece = None
            m = re.match(r"insertText \((.*)\)$", t, re.S)
            if m:
                piece = m.group(1)
            elif t.startswith("insertSpace"):
                piece = " "
            elif t.startswith("insertTab"):
                piece = "\t"
            elif t.startswith("insertLineBreak"):
                piece = "\n"
            elif t.startswith("closeParagraph"):
                piece = PARAGRAPH_END
            if piece is None:
                continue
            if cell is not None:
                cell.append(piece)
            elif current is not None:
                attributes = None
                if piece not in (PARAGRAPH_END,):
                    size = span.get("fo:font-size", "0in").replace("in", "")
                    attributes = (span.get("style:font-name", "").strip(), float(size) * 72,
                                  span.get("fo:font-weight", "normal") == "bold",
                                  span.get("fo:font-style", "normal") == "italic",
                                  span.get("fo:color", "#000000").lower())
                current.extend((c, attributes) for c in piece)
    return objects, cells


def swatch_colours(package):
    colours = {}
    try:
        graphic = ET.fromstring(package.read("Resources/Graphic.xml"))
    except KeyError:
        return colours
    for colour in graphic.iter("Color"):
        values = [float(v) for v in (colour.get("ColorValue") or "").split()]
        if colour.get("Space") == "CMYK" and len(values) == 4:
            c, m, y, k = (v / 100 for v in values)
            rgb = [255 * (1 - c) * (1 - k), 255 * (1 - m) * (1 - k), 255 * (1 - y) * (1 - k)]
        elif len(values) >= 3:
            rgb = values[:3]
        else:
            continue
        colours[colour.get("Self")] = rgb
    colours.setdefault("Color/Paper", [255, 255, 255])
    colours.setdefault("Color/Black", [0, 0, 0])
    return colours


def style_table(package):
    styles = {}
    root = ET.fromstring(package.read("Resources/Styles.xml"))
    for kind in ("ParagraphStyle", "CharacterStyle"):
        for style in root.iter(kind):
            values = dict(style.attrib)
            font = style.find("Properties/AppliedFont")
            if font is not None:
                values["AppliedFont"] = font.text
            based = style.find("Properties/BasedOn")
            if based is not None:
                values["BasedOn"] = based.text
            styles[style.get("Self")] = values
    return styles


def resolved(name, ranges, styles):
    for values in ranges:
        if values.get(name) is not None:
            return values[name]
    return None


def read_package_text(package):
    styles, colours = style_table(package), swatch_colours(package)
    stories, cells, problems = [], [], []
    for name in sorted(package.namelist()):
        if not name.startswith("Stories/"):
            continue
        root = ET.fromstring(package.read(name))
        story, alignments = [], []
        # Paragraphs of the story itself; those inside table cells are the
        # cells' own.
        inner = {id(p) for cell in root.iter("Cell") for p in cell.iter("ParagraphStyleRange")}
        for paragraph in root.iter("ParagraphStyleRange"):
            if id(paragraph) in inner or paragraph.find(".//Table") is not None:
                continue
            style = paragraph.get("AppliedParagraphStyle")
            if style not in styles:
                problems.append(f"{name}: paragraph style {style} not in Styles.xml")
            pstyle = styles.get(style, {})
            alignments.append(paragraph.get("Justification") or pstyle.get("Justification") or "LeftAlign")
            for run in paragraph.iter("CharacterStyleRange"):
                cstyle_name = run.get("AppliedCharacterStyle")
                if cstyle_name not in styles:
                    problems.append(f"{name}: character style {cstyle_name} not in Styles.xml")
                values = dict(run.attrib)
                font = run.find("Properties/AppliedFont")
                if font is not None:
                    values["AppliedFont"] = font.text
                chain = [values, styles.get(cstyle_name, {}), pstyle]
                fill = resolved("FillColor", chain, styles) or "Color/Black"
                tint = float(resolved("FillTint", chain, styles) or 100)
                if tint < 0:
                    tint = 100
                rgb = [255 - (255 - v) * tint / 100 for v in colours.get(fill, [0, 0, 0])]
                face = resolved("FontStyle", chain, styles) or "Regular"
                attributes = ((resolved("AppliedFont", chain, styles) or "").strip(),
                              float(resolved("PointSize", chain, styles) or 12),
                              "Bold" in face, "Italic" in face or "Oblique" in face, rgb)
                for element in run:
                    if element.tag == "Content":
                        story.extend((c, attributes) for c in (element.text or ""))
                    elif element.tag == "Br":
                        story.append((PARAGRAPH_END, None))
        for cell in root.iter("Cell"):
            texts = []
            for element in cell.iter():
                if element.tag == "Content":
                    texts.append(element.text or "")
                elif element.tag == "Br":
                    texts.append(" ")
            cells.append(collapse("".join(texts)))
        # A frame's story that holds a table is the table's; an empty story
        # may hold no paragraph at all.
        if story or root.find(".//Table") is None:
            stories.append((alignments, story, name))
    return stories, cells, problems


def text_of(characters):
    return collapse("".join(c for c, _ in characters))


def threaded_stories(package):
    """The story files whose text runs through more than one frame."""
    frames = {}
    for name in package.namelist():
        if name.startswith("Spreads/"):
            for frame in ET.fromstring(package.read(name)).iter("TextFrame"):
                story = frame.get("ParentStory")
                frames[story] = frames.get(story, 0) + 1
    return {f"Stories/Story_{story}.xml" for story, count in frames.items() if count > 1}


def check_text(raw, package):
    oracle_objects, oracle_cells = read_oracle_text(raw)
    stories, cells, problems = read_package_text(package)
    threaded = threaded_stories(package)
    left = list(range(len(stories)))
    for alignments, characters in oracle_objects:
        wanted = text_of(characters)
        match = [j for j in left if text_of(stories[j][1]) == wanted]
        if not match:
            # pub2raw repeats a linked story's whole text in every frame of
            # its chain; the package has the story once, threaded through
            # those frames.
            if not any(text_of(story) == wanted and name in threaded
                       for _, story, name in stories):
                problems.append(f"no story of the text {wanted[:60]!r}")
            continue
        left.remove(match[0])
        have_alignments, have, _ = stories[match[0]]
        for index, (want_align, have_align) in enumerate(zip(alignments, have_alignments)):
            if ALIGN.get(want_align, want_align) != have_align and not (
                    want_align == "justify" and have_align == "LeftJustified"):
                problems.append(f"{wanted[:30]!r} paragraph {index + 1}: {have_align}, pub2raw {want_align}")
        want_chars = [(c, a) for c, a in characters if a is not None and not c.isspace()]
        have_chars = [(c, a) for c, a in have if a is not None and not c.isspace()]
        reported = set()
        for (wc, wa), (hc, ha) in zip(want_chars, have_chars):
            fields = []
            if wa[0] != ha[0]:
                fields.append(f"font {ha[0]} (pub2raw {wa[0]})")
            if abs(wa[1] - ha[1]) > 0.01:
                fields.append(f"size {ha[1]} (pub2raw {wa[1]:.2f})")
            if wa[2] != ha[2] or wa[3] != ha[3]:
                fields.append(f"bold/italic {ha[2]}/{ha[3]} (pub2raw {wa[2]}/{wa[3]})")
            want_rgb = [int(wa[4][i:i + 2], 16) for i in (1, 3, 5)]
            if any(abs(a - b) > 1.0001 for a, b in zip(want_rgb, ha[4])):
                fields.append(f"colour {[round(v) for v in ha[4]]} (pub2raw {wa[4]})")
            key = tuple(fields)
            if fields and key not in reported:
                reported.add(key)
                problems.append(f"{wanted[:30]!r} at {wc!r}: " + ", ".join(fields))
    remaining = list(cells)
    for wanted in oracle_cells:
        if wanted in remaining:
            remaining.remove(wanted)
        else:
            problems.append(f"no table cell of the text {wanted!r}")
    return problems


def near(a, b):
    return len(a) == len(b) and all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def main():
    oracle = read_oracle(sys.argv[1])
    pages, tables = read_package(sys.argv[2])
    package = zipfile.ZipFile(sys.argv[2])
    problems = []
    if len(pages) != len(oracle):
        problems.append(f"page count {len(pages)}, pub2raw {len(oracle)}")
    for index, (want, have) in enumerate(zip(oracle, pages)):
        if abs(want["w"] - have["w"]) > TOLERANCE or abs(want["h"] - have["h"]) > TOLERANCE:
            problems.append(f"page {index + 1} size {have['w']} x {have['h']}")
        items, used = have["items"], set()

        def exact(box, grow=0.0):
            wanted = (box[0], box[1], box[2] + grow, box[3] + grow)
            return [j for j, (_, b) in enumerate(items) if near(b, wanted)]

        def holding(box, grow):
            return [j for j, (_, b) in enumerate(items)
                    if b[0] - grow <= box[0] and b[1] - grow <= box[1]
                    and b[2] + grow >= box[2] and b[3] + grow >= box[3]]

        for kind, grow in (("text", 0.0), ("table", 2 / 72), ("pic", 0.0)):
            for box in want[kind]:
                found = exact(box, grow) if box else []
                if not found:
                    problems.append(f"page {index + 1}: no item for the {kind} object {box}")
                used.update(found[:1])
        for box, width in want["other"]:
            if box[2] - box[0] <= 1 / 72 and box[3] - box[1] <= 1 / 72:
                continue
            found = holding(box, width / 2 + TOLERANCE)
            if not found:
                problems.append(f"page {index + 1}: no item holds {box}")
            used.update(found)
        for box, most_width, most_height in want["arcs"]:
            found = [j for j in holding(box, TOLERANCE)
                     if items[j][1][2] - items[j][1][0] <= most_width + TOLERANCE
                     and items[j][1][3] - items[j][1][1] <= most_height + TOLERANCE]
            if not found:
                problems.append(f"page {index + 1}: no item holds the arc {box}")
            used.update(found)
        colours = swatch_colours(package)

        def paint_rgb(swatch, tint):
            if swatch is None or swatch == "Swatch/None" or swatch not in colours:
                return None
            t = float(tint) if tint not in (None, "") and float(tint) >= 0 else 100
            return [255 - (255 - v) * t / 100 for v in colours[swatch]]

        def same(want, have):
            if want is None or have is None:
                return want is None and have is None
            wanted = [int(want[i:i + 2], 16) for i in (1, 3, 5)]
            return all(abs(a - b) <= 1.0001 for a, b in zip(wanted, have))

        for box, fill, stroke, stroked in want["paints"]:
            found = [j for j, (_, b) in enumerate(items) if near(b, box)]
            if not found:
                continue
            fills = [paint_rgb(*have["paints"][j][0:2]) for j in found]
            if not any(same(fill, f) for f in fills):
                problems.append(f"page {index + 1}: fill of {box}: {fills[0]}, pub2raw {fill}")
            if stroked and stroke is not None:
                strokes = [paint_rgb(*have["paints"][j][2:4]) for j in found]
                if not any(same(stroke, c) for c in strokes):
                    problems.append(f"page {index + 1}: stroke of {box}: {strokes[0]}, pub2raw {stroke}")
        for j, (tag, box) in enumerate(items):
            if j not in used:
                problems.append(f"page {index + 1}: {tag} {box} holds no pub2raw object")
    wanted_tables = [t for page in oracle for t in page["tables"]]
    if len(tables) != len(wanted_tables):
        problems.append(f"{len(tables)} tables, pub2raw {len(wanted_tables)}")
    for want in wanted_tables:
        match = [t for t in tables if near(t["cols"], want["cols"]) and near(t["rows"], want["rows"])]
        if not match:
            problems.append(f"no table of columns {want['cols']} and rows {want['rows']}")
            continue
        for place, spans in want["cells"].items():
            if match[0]["cells"].get(place) != spans:
                problems.append(f"cell {place}: spans {match[0]['cells'].get(place)}, pub2raw {spans}")
        for place in want["covered"]:
            if place in match[0]["cells"]:
                problems.append(f"covered cell {place} written")
    problems += check_text(sys.argv[1], zipfile.ZipFile(sys.argv[2]))
    for problem in problems:
        print(problem)
    print("OK" if not problems else "MISMATCH")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
