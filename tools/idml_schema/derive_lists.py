#!/usr/bin/env python3
"""Derives the entry lists of the IDML elements that given_lists.tsv does not hold.

Each derived list starts with the element's own name, then the element's
attributes and the children of its Properties element (Label excepted, as in
the given lists), in the order of the element's description: the per-element
schema excerpts of the IDML specification first, then the specification's
package schemas, then the published package schemas. Names that the published
package schemas do not know are left out.

Lists of the single page-item elements (the names that the full page-item list
holds at indices 1 to 8) are subsets of that list under its indices instead.

pinned_indices.tsv moves a few names to the index at which the writer asks for
them; additional_entries.tsv appends kept attributes that no description names.

Keys: a name with one key in keys.tsv takes it; otherwise the one key of the
element family's attribute type table; otherwise 0. Spellings that keys.tsv
keeps without an element (UNPLACED_SPELLINGS) do not count. The export-tagging
attributes take -1 and the style elements' ExtendedKeyboardShortcut keeps
value type 3, as in the given lists.

Usage: derive_lists.py IDML_REFERENCE_DIR
Writes derived_lists.tsv beside this script and prints a summary.
"""

import collections
import pathlib
import re
import sys

from schema_data import (EXPORT_TAGGING_NAMES, FULL_PAGE_ITEM_KIND, HERE, read_given_lists, read_keys,
                         read_kinds, read_type_table_members, rows)

# Spellings of keys.tsv that no element list carries (keys.tsv says why); a
# derived entry of that name takes its other keys only. Counting 66672 made
# TextLeftInset ambiguous, so the cell and table styles, rows and columns kept
# no left text inset beside their other three.
UNPLACED_SPELLINGS = {(66672, 'TextLeftInset')}

TOKEN = re.compile(r'"(?:[^"\\]|\\.)*"|#[^\n]*|[\w:.\-]+|[{}()\[\],&|?*+=~]')


def tokens(text):
    return [token for token in TOKEN.findall(text) if not token.startswith('#')]


def block_end(toks, open_position):
    """Position of the brace that closes the one at open_position (or the end)."""
    depth = 0
    for position in range(open_position, len(toks)):
        if toks[position] == '{':
            depth += 1
        elif toks[position] == '}':
            depth -= 1
            if depth == 0:
                return position
    return len(toks)


def element_definitions(path):
    """(element name, attribute names, Properties children) for every element body of a file."""
    toks = tokens(path.read_text(encoding='utf-8'))
    for start in range(len(toks) - 2):
        if toks[start] != 'element' or toks[start + 2] != '{':
            continue
        end = block_end(toks, start + 2)
        attributes, properties = [], []
        depth = 0
        position = start + 2
        while position < end:
            token = toks[position]
            if token == '{':
                depth += 1
            elif token == '}':
                depth -= 1
            elif depth == 1 and token == 'attribute':
                attributes.append(toks[position + 1])
            elif depth == 1 and token == 'element' and toks[position + 1] == 'Properties' and toks[position + 2] == '{':
                properties_end = block_end(toks, position + 2)
                inner_depth = 0
                for inner in range(position + 2, properties_end):
                    if toks[inner] == '{':
                        inner_depth += 1
                    elif toks[inner] == '}':
                        inner_depth -= 1
                    elif inner_depth == 1 and toks[inner] == 'element':
                        properties.append(toks[inner + 1])
                position = properties_end
                continue
            position += 1
        yield toks[start + 1], attributes, properties


def schema_names(package_files):
    names = set()
    for path in package_files:
        names |= set(re.findall(r'\b(?:element|attribute)\s+([\w:]+)', path.read_text(encoding='utf-8')))
    return names


class Descriptions:
    def __init__(self, reference):
        specification = reference / 'specification'
        self.sources = [
            sorted((specification / '10_idml_file_reference').glob('**/*.rnc')),
            sorted((specification / '09_idml_syntax' / 'schemas').glob('*.rnc')),
            sorted((reference / 'schemas' / 'package').glob('**/*.rnc')),
        ]
        self.cache = {}

    def find(self, element):
        """Attribute and Properties-child names of the element, or None when nothing describes it.

        The first description found orders the names; names that only later
        sources give follow in their order.
        """
        names = None
        for files in self.sources:
            description = self.first_description(element, files)
            if description is None:
                continue
            if names is None:
                names = []
            for name in description[0] + description[1]:
                if name not in names:
                    names.append(name)
        return names

    def first_description(self, element, files):
        for path in files:
            if path not in self.cache:
                self.cache[path] = list(element_definitions(path))
            for name, attributes, properties in self.cache[path]:
                if name == element:
                    return attributes, properties
        return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    reference = pathlib.Path(sys.argv[1])
    descriptions = Descriptions(reference)
    known_names = schema_names(sorted((reference / 'schemas' / 'package').glob('**/*.rnc')))

    keys = read_keys()
    kinds = read_kinds()
    given = read_given_lists()
    members = read_type_table_members()

    keys_by_name = collections.defaultdict(list)
    for variant in keys:
        if (variant.key, variant.name) in UNPLACED_SPELLINGS:
            continue
        if variant.key not in [v.key for v in keys_by_name[variant.name]]:
            keys_by_name[variant.name].append(variant)

    def table_of(key):
        for table, first, last in members:
            if first <= key <= last:
                return table
        return None

    def entry_for(name, family):
        if name in EXPORT_TAGGING_NAMES:
            return (-1, 0, 0x100000, 0)
        candidates = keys_by_name.get(name, [])
        if len(candidates) > 1:
            candidates = [v for v in candidates if table_of(v.key) == family]
        if len(candidates) == 1:
            v = candidates[0]
            return (v.key, v.value_type, v.flags, v.enumeration)
        if name == 'ExtendedKeyboardShortcut':
            return (0, 3, 0, 0)
        return (0, 0, 0, 0)

    pins = collections.defaultdict(list)
    for kind, index, name in rows('pinned_indices.tsv'):
        pins[int(kind)].append((int(index), name))
    additions = collections.defaultdict(list)
    for kind, name, key in rows('additional_entries.tsv'):
        variant = next(v for v in keys if v.key == int(key) and v.name == name)
        additions[int(kind)].append((name, variant.key, variant.value_type, variant.flags, variant.enumeration))

    full_page_items = given[FULL_PAGE_ITEM_KIND]
    page_item_names = {entry.name: entry.index for entry in full_page_items if 1 <= entry.index <= 8}

    derived = []
    summary = []
    dropped = collections.Counter()
    for kind, element, family in kinds:
        if kind in given:
            continue
        description = descriptions.find(element)
        names = [name for name in description or [] if name != 'Label']
        for name in names:
            if name not in known_names:
                dropped[name] += 1
        names = [name for name in names if name in known_names]
        if element in page_item_names:
            present = set(names)
            entries = [(entry.index, entry.name, entry.key, entry.value_type, entry.flags, entry.enumeration)
                       for entry in full_page_items
                       if entry.name == element or (entry.index > 8 and entry.name in present)]
            origin = 'page-item subset'
        else:
            names = list(dict.fromkeys(names))
            for _, name in pins[kind]:
                names.remove(name)
            for index, name in sorted(pins[kind]):
                names.insert(index - 1, name)
            entries = [(0, element, 0, 0, 0, 0)]
            entries += [(position, name) + entry_for(name, family) for position, name in enumerate(names, 1)]
            entries += [(position, ) + addition for position, addition in enumerate(additions[kind], len(entries))]
            origin = 'derived' if description is not None else 'no description'
        for entry in entries:
            derived.append((kind,) + entry)
        keyless = [entry[1] for entry in entries[1:] if entry[2] == 0]
        summary.append((kind, element, origin, len(entries), keyless))

    with open(HERE / 'derived_lists.tsv', 'w', encoding='utf-8') as out:
        out.write('# kind\tindex\tname\tkey\tvalue_type\tflags\tenumeration\n')
        for kind, index, name, key, value_type, flags, enumeration in derived:
            out.write(f'{kind}\t{index}\t{name}\t{key}\t{value_type}\t0x{flags:X}\t{enumeration}\n')

    for kind, element, origin, count, keyless in summary:
        print(f'{kind}\t{element}\t{origin}\t{count} entries\t{len(keyless)} with key 0')
    if dropped:
        print('left out (not in the package schemas):', ', '.join(sorted(dropped)))


if __name__ == '__main__':
    main()
