#!/usr/bin/python3
"""Reference line breaks for the layout tests: lays a text out with Pango
(wrap mode WORD_CHAR, metric hinting off, unrounded positions) and prints
each line's start, length (UTF-16 units) and width without trailing white
space, as JSON.

Usage: pango_line_breaks.py REQUESTS.json
REQUESTS: a list of {"family": ..., "size": points, "width": points,
"text": ...}; the output is a list of {"lines": [...]} in the same order.
"""

import json
import sys

import gi

gi.require_version("Pango", "1.0")
gi.require_version("PangoCairo", "1.0")
import cairo  # noqa: E402
from gi.repository import Pango, PangoCairo  # noqa: E402


def utf16_length(text):
    return len(text.encode("utf-16-le")) // 2


def lay_out(request):
    text = request["text"]
    font_map = PangoCairo.FontMap.get_default()
    context = font_map.create_context()
    options = cairo.FontOptions()
    options.set_hint_metrics(cairo.HINT_METRICS_OFF)
    options.set_hint_style(cairo.HINT_STYLE_NONE)
    PangoCairo.context_set_font_options(context, options)
    PangoCairo.context_set_resolution(context, 72)
    context.set_round_glyph_positions(False)
    layout = Pango.Layout.new(context)
    description = Pango.FontDescription.from_string(request["family"])
    description.set_absolute_size(request["size"] * Pango.SCALE)
    layout.set_font_description(description)
    layout.set_width(int(round(request["width"] * Pango.SCALE)))
    layout.set_wrap(Pango.WrapMode.WORD_CHAR)
    layout.set_text(text, -1)
    # A word broken between characters gets no hyphen: the layout under
    # test does not hyphenate.
    attributes = Pango.AttrList()
    attributes.insert(Pango.attr_insert_hyphens_new(False))
    layout.set_attributes(attributes)
    data = text.encode("utf-8")
    lines = []
    for index in range(layout.get_line_count()):
        line = layout.get_line_readonly(index)
        start = line.start_index
        end = start + line.length
        content = data[start:end].decode("utf-8")
        stripped = content.rstrip(" \t\u3000\u2028\r\n\u2029")
        content_end = start + len(stripped.encode("utf-8"))
        width = 0
        if content_end > start:
            # The visual extent of the content's characters: both edges of
            # each (bidirectional lines place them out of order).
            edges = []
            position = start
            for character in stripped:
                edges.append(line.index_to_x(position, False))
                edges.append(line.index_to_x(position, True))
                position += len(character.encode("utf-8"))
            width = (max(edges) - min(edges)) / Pango.SCALE
        lines.append({
            "start": utf16_length(data[:start].decode("utf-8")),
            "length": utf16_length(content),
            "width": width,
        })
    return {"lines": lines}


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        requests = json.load(handle)
    json.dump([lay_out(request) for request in requests], sys.stdout)


if __name__ == "__main__":
    main()
