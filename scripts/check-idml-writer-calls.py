#!/usr/bin/env python3
"""Counts the calls from one of the IDML writer's part classes to another and
fails when they run in a circle.

    scripts/check-idml-writer-calls.py [--list] [FOLDER]

A source file belongs to the part class its name begins with (the helpers of
the attribute and style rows to the preference and style writers); a call is
a part reached through the shared context (context.spreads->f()) or through
a part reference (swatchWriter.f(), spreadWriter->f()). Tests and files in a
testing/ folder are left out. --list prints each pair of classes with its
number of calls. FOLDER defaults to engine/idml_writer.
"""

import collections
import os
import re
import sys

CONTEXT_PARTS = {
    "fonts": "IDMLFontWriter", "preferences": "IDMLPreferenceWriter",
    "swatches": "IDMLSwatchWriter", "values": "IDMLValueWriter", "styles": "IDMLStyleWriter",
    "stories": "IDMLStoryWriter", "spreads": "IDMLSpreadWriter", "graphics": "IDMLGraphicWriter",
    "transparency": "IDMLTransparencyWriter", "designmap": "IDMLDesignmapWriter",
    "navigation": "IDMLNavigationWriter", "writer": "IDMLWriter",
}
REFERENCES = {
    "fontWriter": "IDMLFontWriter", "preferenceWriter": "IDMLPreferenceWriter",
    "swatchWriter": "IDMLSwatchWriter", "valueWriter": "IDMLValueWriter",
    "styleWriter": "IDMLStyleWriter", "storyWriter": "IDMLStoryWriter",
    "spreadWriter": "IDMLSpreadWriter", "graphicWriter": "IDMLGraphicWriter",
    "transparencyWriter": "IDMLTransparencyWriter", "designmapWriter": "IDMLDesignmapWriter",
    "navigationWriter": "IDMLNavigationWriter", "frameWriter": "IDMLFrameSettingWriter",
    "packageEntries": "IDMLPackageEntries",
}
HELPERS = {"IDMLWriterAttributeRows": "IDMLPreferenceWriter", "IDMLWriterStyleRows": "IDMLStyleWriter"}
CLASSES = sorted(set(CONTEXT_PARTS.values()) | set(REFERENCES.values()), key=len, reverse=True)
CALL = re.compile(r"\bcontext\.(%s)->\w+\(|\b(%s)(?:\.|->)\w+\(" %
                  ("|".join(CONTEXT_PARTS), "|".join(REFERENCES)))


def owner(name):
    for prefix, part in HELPERS.items():
        if name.startswith(prefix):
            return part
    return next((part for part in CLASSES if name.startswith(part)), None)


def calls(folder):
    counted = collections.Counter()
    for directory, _, names in os.walk(folder):
        if "testing" in directory.split(os.sep):
            continue
        for name in names:
            if not name.endswith((".cpp", ".h")) or name.endswith("_test.cpp"):
                continue
            caller = owner(name)
            if caller is None:
                continue
            with open(os.path.join(directory, name), encoding="utf-8") as handle:
                for found in CALL.finditer(handle.read()):
                    callee = CONTEXT_PARTS.get(found.group(1)) or REFERENCES[found.group(2)]
                    if callee != caller:
                        counted[(caller, callee)] += 1
    return counted


def circles(counted):
    """The groups of classes that reach each other (Tarjan's components)."""
    graph = collections.defaultdict(set)
    for caller, callee in counted:
        graph[caller].add(callee)
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for next_node in sorted(graph[node]):
            if next_node not in index:
                visit(next_node)
                low[node] = min(low[node], low[next_node])
            elif next_node in on_stack:
                low[node] = min(low[node], index[next_node])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return groups


def main(arguments):
    folders = [a for a in arguments if not a.startswith("--")]
    counted = calls(folders[0] if folders else "engine/idml_writer")
    if "--list" in arguments:
        for (caller, callee), number in sorted(counted.items()):
            print(f"{number:4d} {caller} -> {callee}")
    print(f"calls from one part class to another: {sum(counted.values())}")
    groups = circles(counted)
    for group in groups:
        print("calls in a circle among: " + ", ".join(group))
    return 1 if groups else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
