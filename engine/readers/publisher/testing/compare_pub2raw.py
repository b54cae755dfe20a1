#!/usr/bin/env python3
"""Compares an IDML package converted from a Publisher file with pub2raw's
drawing of the same file.

    compare_pub2raw.py RAW PACKAGE

RAW is pub2raw's output. Checked, within 0.01 in: the page count and page
sizes; every text object, table object and picture polygon has a page item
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
                    "table": [], "pic": [], "other": [], "arcs": [], "tables": []}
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
        spread_pages, items = [], []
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
        for tag, box in items:
            page = spread_pages[0]
            page["items"].append((tag, ((box[0] - page["x"]) / 72, (box[1] - page["y"]) / 72,
                                        (box[2] - page["x"]) / 72, (box[3] - page["y"]) / 72)))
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


def near(a, b):
    return len(a) == len(b) and all(abs(x - y) <= TOLERANCE for x, y in zip(a, b))


def main():
    oracle = read_oracle(sys.argv[1])
    pages, tables = read_package(sys.argv[2])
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
    for problem in problems:
        print(problem)
    print("OK" if not problems else "MISMATCH")
    return 0 if not problems else 1


if __name__ == "__main__":
    sys.exit(main())
