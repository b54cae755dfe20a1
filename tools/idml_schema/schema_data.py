"""Readers of the IDML schema data files kept beside this module."""

import collections
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

# The first Rectangle list: the full page-item list whose indices the single
# page-item lists keep.
FULL_PAGE_ITEM_KIND = 204

# Attributes that only tag exported content; the model keeps them under -1.
EXPORT_TAGGING_NAMES = frozenset({
    'ClipContentToTextCell', 'EmitCss', 'ExportAttributes', 'ExportClass', 'ExportTag', 'ExportType',
    'IncludeClass', 'SplitDocument', 'StyleUniqueId',
})

KeyVariant = collections.namedtuple('KeyVariant', 'key name value_type flags enumeration')
Entry = collections.namedtuple('Entry', 'index name key value_type flags enumeration')


def rows(file_name):
    with open(HERE / file_name, encoding='utf-8') as source:
        for line in source:
            line = line.rstrip('\n')
            if line and not line.startswith('#'):
                yield line.split('\t')


def read_keys():
    """Every spelling of every attribute key, in file order."""
    return [KeyVariant(int(key), name, int(value_type), int(flags, 16), int(enumeration))
            for key, name, value_type, flags, enumeration in rows('keys.tsv')]


def read_kinds():
    """(kind, element name, family) for the element kinds in kind order."""
    return [(int(kind), element, family) for kind, element, family in rows('kinds.tsv')]


def read_lists(file_name):
    lists = collections.OrderedDict()
    for kind, index, name, key, value_type, flags, enumeration in rows(file_name):
        lists.setdefault(int(kind), []).append(
            Entry(int(index), name, int(key), int(value_type), int(flags, 16), int(enumeration)))
    return lists


def read_given_lists():
    return read_lists('given_lists.tsv')


def read_derived_lists():
    return read_lists('derived_lists.tsv')


def read_type_table_members():
    """(table, first id, last id): schema keys in the range have a row in that table."""
    return [(table, int(first), int(last)) for table, first, last in rows('type_table_members.tsv')]
