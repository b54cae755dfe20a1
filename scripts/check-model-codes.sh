#!/usr/bin/env bash
# Fails when a five-to-seven-digit number is declared as a named constant
# anywhere but in the generated header of model codes
# (engine/model/VKModelCodes.h, made by tools/idml_schema/generate_model_codes.py
# from tools/idml_schema/model_codes.tsv).
#
# The rule: in every C and C++ source of the repository (build folders aside),
# with comments and string literals blanked, a declaration that gives a name a
# decimal literal of five to seven digits as its whole value is a finding:
#   #define NAME 12345
#   [static] [constexpr|const] TYPE NAME = 12345;   (also NAME{12345}, casts)
#   NAME = 12345,                                      (an enumerator)
# Assignments (x.y = 12345), arithmetic (65535 - x), octal literals and table
# rows ({12345, ...}) are not declarations and are not looked at.
#
# A finding passes only when its name and value stand together in ALLOWED
# below: the named numbers that are not model codes (sizes, limits, file-format
# tag numbers, the PDF reader's own object kinds, test data). The list is by
# name and value, not by file, so files may move; a model code declared again
# under a new name, or an allowed name given a different value, is caught. An
# allowed entry that no source declares any more fails too, so that the list
# does not outlive its reasons. Model codes belong in model_codes.tsv.
#
# A second rule covers the shorter codes: a constant named k... whose value is
# a three-or-four-digit decimal literal, declared under the same name and value
# in two or more files (generated headers aside), is a finding: such a code
# belongs once in a generated header (format codes in
# tools/idml_schema/format_codes.tsv, model codes in model_codes.tsv). The
# pairs in SHARED_ALLOWED pass until they are renamed; one that no longer
# stands in two files fails, so that the list only shrinks.
#
# A third rule covers the InDesign reader's packet tags: a decimal literal of
# three to six digits in a packet tag argument of packetOfObject (the second),
# packetWithTag (the first) or listedObjectIDs (the tag and the class) is a
# finding: the tag is named in vkInDesignPacket (or the class in
# vkInDesignClass) of tools/idml_schema/format_codes.tsv.
# A fourth rule covers the enumeration tables: a 32-bit constant or #define
# whose name begins or ends with Table (kBlendModeTable, kTableEndCap) and whose
# value is the number of an IDML enumeration table is a finding: tables are
# named once, as vkIDMLEnumTable::k... in
# engine/model/enumerations/VKEnumTableNames.h (made by
# tools/idml_schema/generate_enum_table_names.py). The pairs in TABLE_ALLOWED
# pass: names that are no table index, and the declarations still waiting for
# their folder's rework; an entry that no source declares any more fails.
#   scripts/check-model-codes.sh
#   scripts/check-model-codes.sh --self-test   (plants duplicates, table numbers and stale entries)
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 - "$@" <<'PY'
import os
import re
import sys

GENERATED = 'engine/model/VKModelCodes.h'
# the native formats' codes (tools/idml_schema/generate_format_codes.py)
FORMAT_CODES = 'engine/model/VKFormatCodes.h'
# the enumeration tables' numbers (tools/idml_schema/generate_enum_table_names.py)
ENUM_TABLE_NAMES = 'engine/model/enumerations/VKEnumTableNames.h'
# the schema's element kinds (tools/idml_schema/generate_kind_names.py)
KIND_NAMES = 'engine/model/VKIDMLSchemaKinds.h'
GENERATED_HEADERS = (GENERATED, FORMAT_CODES, ENUM_TABLE_NAMES, KIND_NAMES)
SUFFIXES = ('.h', '.hh', '.hpp', '.c', '.cc', '.cpp', '.cxx', '.inc', '.mm', '.m')
SKIPPED_FOLDERS = {'.git', 'build', '.cache'}

# (name, value): named numbers that are not model codes, and why.
ALLOWED = {
    # the main menu's item tags
    ('kEditMenu', 1113111): 'main menu item tag',
    ('kViewMenu', 70015): 'main menu item tag',
    ('kFormatMenu', 9731647): 'main menu item tag',
    ('kFullScreen', 115463): 'main menu item tag',
    ('kAbout', 460117): 'main menu item tag',
    ('kHide', 14103): 'main menu item tag',
    # file formats
    ('kFirstPrivateAttribute', 32500): 'Publisher style attribute numbers: the first private one',
    ('kReservedNameIndex', 32768): 'sfnt post table: first glyph-name index past the standard names',
    ('kPhotoshopResources', 34377): 'TIFF tag number',
    ('kICCProfile', 34675): 'TIFF tag number',
    ('kVKDashedStrokeStyle', 23112): 'InDesign built-in stroke style number',
    ('kVKDottedStrokeStyle', 23147): 'InDesign built-in stroke style number',
    ('kVKStripedStrokeStyle', 45091): 'InDesign built-in stroke style number',
    ('kGraphicChildClass26119', 26119): 'InDesign class number of a frame content',
    ('kResolutionDenominator', 10000): 'TIFF resolution fraction',
    ('kMaxResolution', 400000): 'TIFF resolution limit',
    ('kMaxSide', 65535): 'GIF sizes are 16-bit fields',
    # sizes and limits
    ('kMaximumSide', 32768): 'largest window side kept for a file',
    ('kOutputBufferSize', 16384): 'ZIP writer buffer bytes',
    ('kInputSize', 16384): 'Flate filter buffer bytes',
    ('kInitialCapacity', 65536): 'metadata buffer bytes',
    ('kDrainedGrowStep', 65536): 'decoder buffer growth bytes',
    ('kReadGrowStep', 65536): 'image codec buffer growth bytes',
    ('kWorkSize', 15360): 'hash work buffer bytes',
    ('kPageProgressUnits', 65536): 'progress units per page',
    ('kMostUnitsPerEm', 16384): 'font header limit',
    ('kVKPDFMaxObjectNumber', 8388607): 'PDF reader limit',
    ('kVKPDFMaxCountedPages', 100000): 'PDF reader limit',
    ('kVKPDFMaxConvertedPages', 10000): 'PDF reader limit',
    ('kVKPDFCalculatorMaxTokens', 65536): 'PDF reader limit',
    ('kVKPDFMaxFunctionSamples', 65536): 'PDF reader limit',
    ('kVKPDFMaxICCProfileSize', 8388608): 'PDF reader limit',
    ('kMaxAnalysedPages', 10000): 'glyph analysis limit',
    ('kMostRecords', 2000000): 'metafile player limit',
    ('kMostObjects', 65536): 'metafile player limit',
    ('kLastNumber', 100000): 'highest numbered variant of an output file name',
    ('kMostFramesWalked', 100000): 'text thread walk limit',
    ('kMaximumSectionCapacity', 10000): 'ToUnicode CMap limit',
    ('kNumberTries', 10000): 'attempts at a unique style name',
    ('kMaxNameAttempts', 10000): 'attempts at a unique image file name',
    ('kMostCellsPerPage', 20000): 'tiling pattern cells repeated on one page',
    # 16-bit colour components
    ('kFull', 65535): 'full 16-bit component',
    ('kFullComponent', 65535): 'full 16-bit component',
    # the PDF reader's own page-object kinds
    ('kVKPDFPageStartKind', 32767): 'PDF page-object kind',
    ('kVKPDFPageEndKind', 32766): 'PDF page-object kind',
    ('kVKPDFObjectGroupStart', 32781): 'PDF page-object kind',
    ('kVKPDFObjectGroupEnd', 32782): 'PDF page-object kind',
    ('kVKPDFObjectAppearanceStart', 32787): 'PDF page-object kind',
    ('kVKPDFObjectAppearanceEnd', 32788): 'PDF page-object kind',
    # test data
    ('kEexecKey', 55665): 'Type 1 eexec encryption key of a test font',
    ('longValue', 70000): 'test value past 16 bits',
    ('seed', 12345): 'test random seed',
    ('state', 12345): 'test random state',
}

# (name, value): three-or-four-digit constants that two or more files still
# declare, each waiting to be replaced by its generated name.
SHARED_ALLOWED = {
    ('kBulletCharacter', 8226): 'shared model code',
    ('kDefaultResolution', 300): 'shared model code',
    ('kFirstPartBytes', 512): 'shared model code',
    ('kHeaderSize', 512): 'OLE and QuarkXPress header bytes',
    ('kHeight', 792): 'test data',
    ('kLetterHeight', 792): 'shared model code',
    ('kLetterWidth', 612): 'shared model code',
    ('kRed', 255): 'test data',
    ('kWhite', 255): 'test data',
    ('kWidth', 612): 'test data',
}

# (name, value): constants named like an enumeration table index with a table's
# number that are no table index, or that wait for their folder's rework.
TABLE_ALLOWED = {
    ('kMarkerTable', 2): 'InDesign anchored-object marker kind',
    ('kInlineTable', 2): 'IDML reader marker kind of inline tables',
}

NUMBER = r'(?:\(\s*)*(?:static_cast\s*<[^<>]*>\s*\(\s*)?([1-9][0-9]{4,6})[uUlL]*\b(?!\s*[.eE\'xX])(?:\s*\))*'
DEFINE = re.compile(r'^[ \t]*#[ \t]*define[ \t]+(\w+)[ \t]+' + NUMBER + r'[ \t]*$', re.M)
# a declarator: a type, pointer or reference token, then the name, then = or {
DECLARATION = re.compile(r'(?:[\w>*&\]]\s+|[*&]\s*)(\w+)\s*(?:\[\s*\]\s*)?(?:=\s*|\{\s*)' + NUMBER
                         + r'\s*[;,})]')
ENUMERATOR = re.compile(r'[{,]\s*(\w+)\s*=\s*' + NUMBER + r'\s*(?=[,}])')
SHORT_NUMBER = NUMBER.replace('{4,6}', '{2,3}')
SHORT_PATTERNS = (
    re.compile(r'^[ \t]*#[ \t]*define[ \t]+(k[A-Z]\w*)[ \t]+' + SHORT_NUMBER + r'[ \t]*$', re.M),
    re.compile(r'(?:[\w>*&\]]\s+|[*&]\s*)(k[A-Z]\w*)\s*(?:\[\s*\]\s*)?(?:=\s*|\{\s*)' + SHORT_NUMBER
               + r'\s*[;,})]'),
    re.compile(r'[{,]\s*(k[A-Z]\w*)\s*=\s*' + SHORT_NUMBER + r'\s*(?=[,}])'),
)
TABLE_NAME = r'(k(?:\w*Table|Table\w*))\b'
TABLE_NUMBER = r'([1-9][0-9]{0,2})[uUlL]*\b(?!\s*[.eE\'xX])'
TABLE_PATTERNS = (
    re.compile(r'^[ \t]*#[ \t]*define[ \t]+' + TABLE_NAME + r'[ \t]+' + TABLE_NUMBER + r'[ \t]*$', re.M),
    re.compile(r'\b(?:u?int32_t|int)\s+' + TABLE_NAME + r'\s*(?:=\s*|\{\s*)' + TABLE_NUMBER + r'\s*[;,})]'),
)
KEYWORDS = {'return', 'case', 'else', 'goto', 'throw', 'co_return', 'co_yield', 'sizeof', 'operator'}


def blank(text):
    """The text with comments and string and character literals replaced by spaces."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == '_')):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c); i += 1; continue
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
        elif c in '"\'' and not (c == "'" and i > 0 and text[i - 1].isalnum()):
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
        else:
            out.append(c); i += 1; continue
        out.append(re.sub(r'[^\n]', ' ', text[i:j]))
        i = j
    return ''.join(out)


def findings(path):
    with open(path, encoding='utf-8', errors='replace') as source:
        text = blank(source.read())
    found = []
    for pattern in (DEFINE, DECLARATION, ENUMERATOR):
        for m in pattern.finditer(text):
            name, value = m.group(1), int(m.group(2))
            if name in KEYWORDS or name[0].isdigit():
                continue
            line = text.count('\n', 0, m.start(1)) + 1
            found.append((line, name, value))
    return sorted(set(found))


def short_codes(text):
    """(name, value) of every k-named three-or-four-digit constant of the blanked text."""
    return {(m.group(1), int(m.group(2))) for pattern in SHORT_PATTERNS for m in pattern.finditer(text)}


def shared_findings(texts, allowed):
    """Findings and stale allowed pairs of the shared-code rule over {path: blanked text}."""
    files = {}
    for path, text in texts.items():
        for code in short_codes(text):
            files.setdefault(code, set()).add(path)
    shared = {code: paths for code, paths in files.items() if len(paths) > 1}
    bad = [f'{name} = {value}: {", ".join(sorted(shared[(name, value)]))}'
           for name, value in sorted(shared) if (name, value) not in allowed]
    stale = sorted(set(allowed) - set(shared))
    return bad, stale


# (function, positions of its arguments that hold a packet tag or class code)
PACKET_CALLS = {'packetOfObject': (1,), 'packetWithTag': (0,), 'listedObjectIDs': (0, 1)}
PACKET_CALL = re.compile(r'\b(' + '|'.join(PACKET_CALLS) + r')\s*\(')
BARE_TAG = re.compile(r'(?<![\w.])[1-9][0-9]{2,5}[uUlL]*\b(?![.\w\'])')


def call_arguments(text, start):
    """The top-level arguments of the call whose parenthesis opens at start."""
    depth, args, current = 0, [], start + 1
    for i in range(start, len(text)):
        c = text[i]
        if c in '([{':
            depth += 1
        elif c in ')]}':
            depth -= 1
            if depth == 0:
                args.append(text[current:i])
                return args
        elif c == ',' and depth == 1:
            args.append(text[current:i])
            current = i + 1
    return args


def packet_findings(path, text):
    """Packet tags given as bare numbers to the InDesign packet functions of the blanked text."""
    found = []
    for m in PACKET_CALL.finditer(text):
        args = call_arguments(text, m.end() - 1)
        for position in PACKET_CALLS[m.group(1)]:
            if position < len(args) and BARE_TAG.search(args[position]):
                line = text.count('\n', 0, m.start()) + 1
                found.append(f'{path}:{line}: {m.group(1)}(... {args[position].strip()} ...)')
    return found
def table_numbers(path=ENUM_TABLE_NAMES):
    """The numbers of the enumeration tables, from their generated names."""
    with open(path, encoding='utf-8') as header:
        return {int(n) for n in re.findall(r'\bk\w+ = (\d+);', header.read())}


def table_findings(texts, numbers, allowed):
    """Findings and the allowed pairs used of the table rule over {path: blanked text}."""
    bad, used = [], set()
    for path, text in sorted(texts.items()):
        for pattern in TABLE_PATTERNS:
            for m in pattern.finditer(text):
                name, value = m.group(1), int(m.group(2))
                if value not in numbers:
                    continue
                if (name, value) in allowed:
                    used.add((name, value))
                else:
                    bad.append((path, text.count('\n', 0, m.start(1)) + 1, name, value))
    return [f'{path}:{line}: {name} = {value}' for path, line, name, value in sorted(bad)], used


def self_test():
    planted = {'a.cpp': blank('constexpr int32_t kVersion13 = 3328;  // a\n'),
               'b.cpp': blank('enum { kVersion13 = 3328, kOther = 12 };\n'),
               'c.cpp': blank('// constexpr int kVersion13 = 3328;\nconst int kOnce = 512;\n')}
    bad, stale = shared_findings(planted, {})
    assert bad == ['kVersion13 = 3328: a.cpp, b.cpp'], bad
    assert shared_findings(planted, {('kVersion13', 3328): 'planted'}) == ([], [])
    bad, stale = shared_findings(planted, {('kVersion13', 3328): 'planted', ('kOnce', 512): 'planted'})
    assert stale == [('kOnce', 512)], stale
    planted = blank('p = InDesignFileMgr::packetOfObject(o.get(), 5675);\n'
                    'q = InDesignFileMgr::packetOfObject(o.get(), tag::kName);  // (o, 316)\n'
                    'auto ids = listedObjectIDs(tag::kInkList, 7943, nullptr);\n'
                    'r = packetOfObject(object, v < kVersion5 ? 559 : 10453);\n'
                    's = packetWithTag(items->count() + 1);\n')
    assert [f.split(':')[1] for f in packet_findings('e.cpp', planted)] == ['1', '3', '4'], \
        packet_findings('e.cpp', planted)
    tables = {'d.cpp': blank('constexpr int32_t kBlendModeTable = 25;\n'
                             'static const int kTableEndCap{74};\n'
                             '#define kTableArrowHead 12\n'
                             'constexpr int64_t kTableGrowStep = 64;\n'
                             'constexpr int32_t kTableBudget = 596;\n'
                             'constexpr int32_t kTableKind = 270;\n'
                             'constexpr int32_t kEndCap = vkIDMLEnumTable::kEndCap;\n'
                             '// constexpr int32_t kOldTable = 3;\n')}
    planted_allowed = {('kTableKind', 270): 'planted', ('kGoneTable', 5): 'planted'}
    bad, used = table_findings(tables, set(range(1, 287)), planted_allowed)
    assert bad == ['d.cpp:1: kBlendModeTable = 25', 'd.cpp:2: kTableEndCap = 74',
                   'd.cpp:3: kTableArrowHead = 12'], bad
    assert sorted(set(planted_allowed) - used) == [('kGoneTable', 5)], used
    assert 286 in table_numbers() and 287 not in table_numbers()
    print('check-model-codes: self-test passed')


def main():
    if sys.argv[1:] == ['--self-test']:
        self_test()
        return
    bad, used, texts = [], set(), {}
    for folder, folders, files in os.walk('.'):
        folders[:] = sorted(f for f in folders
                            if f not in SKIPPED_FOLDERS and not (folder == '.' and f.startswith('build')))
        for file_name in sorted(files):
            if not file_name.endswith(SUFFIXES):
                continue
            path = os.path.relpath(os.path.join(folder, file_name))
            if path in GENERATED_HEADERS:
                continue
            with open(path, encoding='utf-8', errors='replace') as source:
                texts[path] = blank(source.read())
            for line, name, value in findings(path):
                if (name, value) in ALLOWED:
                    used.add((name, value))
                else:
                    bad.append(f'{path}:{line}: {name} = {value}')
    stale = sorted(set(ALLOWED) - used)
    tables, tables_used = table_findings(texts, table_numbers(), TABLE_ALLOWED)
    tables_stale = sorted(set(TABLE_ALLOWED) - tables_used)
    if tables:
        print('check-model-codes: enumeration table numbers declared outside ' + ENUM_TABLE_NAMES
              + ' (use vkIDMLEnumTable::k...):', file=sys.stderr)
        print('\n'.join(tables), file=sys.stderr)
    if tables_stale:
        print('check-model-codes: table constants allowed that no source declares any more: '
              + ', '.join(f'{n} = {v}' for n, v in tables_stale), file=sys.stderr)
    if bad:
        print('check-model-codes: five-to-seven-digit constants outside ' + GENERATED
              + ' (add model codes to tools/idml_schema/model_codes.tsv):', file=sys.stderr)
        print('\n'.join(bad), file=sys.stderr)
    if stale:
        print('check-model-codes: allowed constants that no source declares any more: '
              + ', '.join(f'{n} = {v}' for n, v in stale), file=sys.stderr)
    packets = [f for path, text in texts.items() for f in packet_findings(path, text)]
    if packets:
        print('check-model-codes: InDesign packet tags given by number (name them in'
              ' tools/idml_schema/format_codes.tsv):', file=sys.stderr)
        print('\n'.join(packets), file=sys.stderr)
    shared, shared_stale = shared_findings(texts, SHARED_ALLOWED)
    if shared:
        print('check-model-codes: three-or-four-digit constants declared in two or more files'
              ' (generate them once; see tools/idml_schema/format_codes.tsv):', file=sys.stderr)
        print('\n'.join(shared), file=sys.stderr)
    if shared_stale:
        print('check-model-codes: shared constants allowed that fewer than two files declare'
              ' any more: ' + ', '.join(f'{n} = {v}' for n, v in shared_stale), file=sys.stderr)
    if bad or stale or shared or shared_stale or packets or tables or tables_stale:
        sys.exit(1)
    print(f'check-model-codes: no model code declared outside {GENERATED} '
          f'({len(used)} allowed non-model constants, {len(SHARED_ALLOWED)} shared constants'
          f' still to rename, {len(TABLE_ALLOWED)} table constants allowed)')


main()
PY
