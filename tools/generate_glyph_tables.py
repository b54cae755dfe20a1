#!/usr/bin/python3
"""Writes the read-only glyph tables of the PDF reader as C++ sources into a
build folder: the glyph list, the TeX glyph-name list, the five standard
encodings, the ZapfDingbats and Symbol code orders, the Wingdings and Webdings
glyph names, the glyph orders of Symbol, ZapfDingbats, Wingdings and Webdings,
the CFF standard encoding, the simple
case pairs, and per CJK character collection the CID-to-Unicode table and the
code-to-CID maps of its predefined CMaps.

Every table comes from the data files of Debian packages:
  texlive-base     glyphlist.txt (Adobe Glyph List), texglyphlist.txt,
                   glyphtounicode.tex (the ZapfDingbats values)
  python3-fonttools  MacRoman glyph names, the CFF standard strings
  python3-pdfminer   the Latin encodings' glyph names (std, mac, win, pdf)
  fonts-urw-base35   the built-in encodings of ZapfDingbats (D050000L.afm) and
                     Symbol (StandardSymbolsPS.afm)
  libpdf-api2-perl   the glyph names of Wingdings and Webdings by code, from
                     the metrics of its core fonts
  poppler-data     the CMaps and CID-to-Unicode tables of the collections
  unicode-data     UnicodeData.txt
and tools/glyphs/japan1_ruby.txt, the ruby forms of Adobe-Japan1 (from the
collection's published GSUB features), for the kana pairs of identity fonts.

Usage: generate_glyph_tables.py OUTPUT_FOLDER
       generate_glyph_tables.py --check   (only checks that the data is there)
"""

import codecs
import hashlib
import os
import re
import sys

TEXLIVE_GLYPHLIST = "/usr/share/texlive/texmf-dist/fonts/map/glyphlist"
GLYPH_LIST = TEXLIVE_GLYPHLIST + "/glyphlist.txt"
TEX_GLYPH_LIST = TEXLIVE_GLYPHLIST + "/texglyphlist.txt"
GLYPH_TO_UNICODE_TEX = "/usr/share/texlive/texmf-dist/tex/generic/pdftex/glyphtounicode.tex"
DINGBATS_AFM = "/usr/share/fonts/type1/urw-base35/D050000L.afm"
SYMBOL_AFM = "/usr/share/fonts/type1/urw-base35/StandardSymbolsPS.afm"
UNICODE_DATA = "/usr/share/unicode/UnicodeData.txt"
POPPLER_DATA = "/usr/share/poppler"
PDFMINER_LATIN = "/usr/lib/python3/dist-packages/pdfminer/latin_enc.py"
CORE_FONTS = "/usr/share/perl5/PDF/API2/Resource/Font/CoreFont"
WINGDINGS_METRICS = CORE_FONTS + "/wingdings.pm"
WEBDINGS_METRICS = CORE_FONTS + "/webdings.pm"

JAPAN1_RUBY = os.path.join(os.path.dirname(os.path.abspath(__file__)), "glyphs", "japan1_ruby.txt")

PACKAGES = {
    GLYPH_LIST: "texlive-base",
    TEX_GLYPH_LIST: "texlive-base",
    GLYPH_TO_UNICODE_TEX: "texlive-base",
    DINGBATS_AFM: "fonts-urw-base35",
    SYMBOL_AFM: "fonts-urw-base35",
    UNICODE_DATA: "unicode-data",
    POPPLER_DATA + "/cMap": "poppler-data",
    POPPLER_DATA + "/cidToUnicode": "poppler-data",
    PDFMINER_LATIN: "python3-pdfminer",
    WINGDINGS_METRICS: "libpdf-api2-perl",
    WEBDINGS_METRICS: "libpdf-api2-perl",
}

# The predefined CMaps of each collection, as the columns of its CID table.
# A name whose CMap file does not exist is looked up without its "-H" suffix
# (Roman-H is the file Roman); "H-H" and "H-V" are the files H and V.
COLLECTIONS = [
    ("Japan1", "Adobe-Japan1",
     "H-H H-V RKSJ-H RKSJ-V EUC-H EUC-V 83pv-RKSJ-H 83pv-RKSJ-V Add-H Add-V Add-RKSJ-H "
     "Add-RKSJ-V Ext-H Ext-V Ext-RKSJ-H Ext-RKSJ-V NWP-H NWP-V 90pv-RKSJ-H 90pv-RKSJ-V "
     "90ms-RKSJ-H 90ms-RKSJ-V 90msp-RKSJ-H 90msp-RKSJ-V 78-H 78-V 78-RKSJ-H 78-RKSJ-V "
     "78ms-RKSJ-H 78ms-RKSJ-V 78-EUC-H 78-EUC-V UniJIS-UCS2-H UniJIS-UCS2-V UniJIS-UCS2-HW-H "
     "UniJIS-UCS2-HW-V UniJIS-UTF8-H UniJIS-UTF8-V UniJIS-UTF16-H UniJIS-UTF16-V UniJIS-UTF32-H "
     "UniJIS-UTF32-V UniJIS2004-UTF8-H UniJIS2004-UTF8-V UniJIS2004-UTF16-H UniJIS2004-UTF16-V "
     "UniJIS2004-UTF32-H UniJIS2004-UTF32-V UniJISX0213-UTF32-H UniJISX0213-UTF32-V "
     "UniJISX02132004-UTF32-H UniJISX02132004-UTF32-V Hiragana-H Hiragana-V Katakana-H "
     "Katakana-V Hankaku-H Hankaku-V Roman-H Roman-V WP-Symbol-H WP-Symbol-V"),
    ("Korea1", "Adobe-Korea1",
     "KSC-H KSC-V KSC-EUC-H KSC-EUC-V KSCpc-EUC-H KSCpc-EUC-V KSCms-UHC-H KSCms-UHC-V "
     "KSCms-UHC-HW-H KSCms-UHC-HW-V KSC-Johab-H KSC-Johab-V UniKS-UCS2-H UniKS-UCS2-V "
     "UniKS-UTF8-H UniKS-UTF8-V UniKS-UTF16-H UniKS-UTF16-V UniKS-UTF32-H UniKS-UTF32-V"),
    ("GB1", "Adobe-GB1",
     "GB-H GB-V GB-EUC-H GB-EUC-V GBpc-EUC-H GBpc-EUC-V GBT-H GBT-V GBT-EUC-H GBT-EUC-V "
     "GBTpc-EUC-H GBTpc-EUC-V GBK-EUC-H GBK-EUC-V GBKp-EUC-H GBKp-EUC-V GBK2K-H GBK2K-V "
     "UniGB-UCS2-H UniGB-UCS2-V UniGB-UTF8-H UniGB-UTF8-V UniGB-UTF16-H UniGB-UTF16-V "
     "UniGB-UTF32-H UniGB-UTF32-V"),
    ("CNS1", "Adobe-CNS1",
     "B5-H B5-V B5pc-H B5pc-V ETen-B5-H ETen-B5-V ETenms-B5-H ETenms-B5-V CNS1-H CNS1-V "
     "CNS2-H CNS2-V CNS-EUC-H CNS-EUC-V UniCNS-UCS2-H UniCNS-UCS2-V UniCNS-UTF8-H "
     "UniCNS-UTF8-V UniCNS-UTF16-H UniCNS-UTF16-V UniCNS-UTF32-H UniCNS-UTF32-V ETHK-B5-H "
     "ETHK-B5-V HKdla-B5-H HKdla-B5-V HKdlb-B5-H HKdlb-B5-V HKgccs-B5-H HKgccs-B5-V "
     "HKm314-B5-H HKm314-B5-V HKm471-B5-H HKm471-B5-V HKscs-B5-H HKscs-B5-V"),
]

# Rows the PDF reader adds to the published tables.
CONTROL_ROWS = {9: ("controlHT", 0x09), 10: ("controlLF", 0x0A), 12: ("controlFF", 0x0C),
                13: ("controlCR", 0x0D)}
LIGATURE_ROWS = [
    ("f_f", [0xFB00]), ("f_i", [0xFB01]), ("f_l", [0xFB02]), ("f_f_i", [0xFB03]),
    ("f_f_l", [0xFB04]), ("f_t", [0xFB05]), ("s_t", [0xFB06]), ("A_E", [0x00C6]),
    ("a_e", [0x00E6]), ("O_E", [0x0152]), ("o_e", [0x0153]), ("I_J", [0x0132]),
    ("i_j", [0x0133]), ("u_e", [0x1D6B]), ("T_h", [0x54, 0x68]), ("t_t", [0x74, 0x74]),
    ("t_h", [0x74, 0x68]), ("_notdef", []), ("f_f_t", []), ("f_adieresis", []),
    ("f_f_adieresis", []), ("c_t", []),
]
# Unicode blocks whose simple case pairs the case-pair table holds.
CASE_RANGES = [(0x0100, 0x024F), (0x0250, 0x02AF), (0x0370, 0x03FF), (0x0400, 0x04FF),
               (0x0530, 0x058F), (0x10A0, 0x10FF), (0x1E00, 0x1EFF), (0x1F00, 0x1FFF),
               (0x24B6, 0x24E9), (0xFF21, 0xFF5A)]
HIGHEST_CODE = 0xFFFF  # codes reach the lookups as 16-bit values


def fail(message):
    sys.stderr.write("generate_glyph_tables.py: " + message + "\n")
    sys.exit(1)


def require_files():
    for path, package in PACKAGES.items():
        if not os.path.exists(path):
            fail(f"missing {path}: install the Debian package {package} "
                 "(scripts/install-deps.sh)")
    try:
        import fontTools  # noqa: F401
    except ImportError:
        fail("missing the Python module fontTools: install the Debian package "
             "python3-fonttools (scripts/install-deps.sh) and run with /usr/bin/python3")


def utf16_units(code_points):
    units = []
    for point in code_points:
        if point >= 0x10000:
            point -= 0x10000
            units += [0xD800 + (point >> 10), 0xDC00 + (point & 0x3FF)]
        else:
            units.append(point)
    return units


def read_glyph_list(path):
    """Rows (name, [code points]) of an Adobe-style glyph list; of several
    alternatives the first without private-use characters."""
    rows = []
    with open(path, encoding="utf-8") as text:
        for line in text:
            line = line.strip()
            if not line or line.startswith("#"):
                continue
            name, values = line.split(";", 1)
            alternatives = [[int(v, 16) for v in alt.split()] for alt in values.split(",")]
            chosen = next((alt for alt in alternatives
                           if not any(0xE000 <= v <= 0xF8FF for v in alt)), alternatives[0])
            rows.append((name, chosen))
    return rows


def glyph_rows():
    rows = [(".notdef", [0x20]), (".null", [0x20]), ("NULL", [0x20])]
    rows += read_glyph_list(GLYPH_LIST)
    rows += LIGATURE_ROWS
    return rows


# The glyphs of the TeX math extension fonts (cmex and the fonts made after
# it), which texglyphlist.txt leaves out: each sized delimiter, radical and
# big operator gives the character it stands for, the pieces that build
# larger delimiters the bracket pieces of Unicode.
TEX_MATH_EXTENSION = {
    "parenleft": 0x28, "parenright": 0x29, "bracketleft": 0x5B, "bracketright": 0x5D,
    "floorleft": 0x230A, "floorright": 0x230B, "ceilingleft": 0x2308, "ceilingright": 0x2309,
    "braceleft": 0x7B, "braceright": 0x7D, "angbracketleft": 0x27E8, "angbracketright": 0x27E9,
    "slash": 0x2F, "backslash": 0x5C, "radical": 0x221A,
}
TEX_MATH_OPERATORS = {
    "summation": 0x2211, "product": 0x220F, "coproduct": 0x2210, "integral": 0x222B,
    "contintegral": 0x222E, "union": 0x22C3, "intersection": 0x22C2, "unionmulti": 0x2A04,
    "unionsq": 0x2A06, "logicaland": 0x22C0, "logicalor": 0x22C1, "circledot": 0x2A00,
    "circleplus": 0x2A01, "circlemultiply": 0x2A02,
}
TEX_MATH_PIECES = {
    "parenlefttp": 0x239B, "parenleftex": 0x239C, "parenleftbt": 0x239D,
    "parenrighttp": 0x239E, "parenrightex": 0x239F, "parenrightbt": 0x23A0,
    "bracketlefttp": 0x23A1, "bracketleftex": 0x23A2, "bracketleftbt": 0x23A3,
    "bracketrighttp": 0x23A4, "bracketrightex": 0x23A5, "bracketrightbt": 0x23A6,
    "bracelefttp": 0x23A7, "braceleftmid": 0x23A8, "braceleftbt": 0x23A9, "braceex": 0x23AA,
    "bracerighttp": 0x23AB, "bracerightmid": 0x23AC, "bracerightbt": 0x23AD,
    "arrowvertex": 0x23D0, "radicalbt": 0x23B7, "vextendsingle": 0x2223,
    "vextenddouble": 0x2225, "arrowtp": 0x2191, "arrowbt": 0x2193, "arrowdbltp": 0x21D1,
    "arrowdblbt": 0x21D3, "hatwide": 0x02C6, "hatwider": 0x02C6, "hatwidest": 0x02C6,
    "tildewide": 0x02DC, "tildewider": 0x02DC, "tildewidest": 0x02DC,
}


def tex_math_rows():
    rows = []
    for base, value in TEX_MATH_EXTENSION.items():
        for size in ("big", "Big", "bigg", "Bigg"):
            rows.append((base + size, [value]))
    for base, value in TEX_MATH_OPERATORS.items():
        for size in ("text", "display"):
            rows.append((base + size, [value]))
    rows.extend((name, [value]) for name, value in TEX_MATH_PIECES.items())
    return rows


def tex_rows(agl):
    """The names of texglyphlist.txt that the glyph list lacks or maps to
    another value, then the math extension glyphs it lacks."""
    rows = [(".notdef", [0x20])]
    for name, value in read_glyph_list(TEX_GLYPH_LIST):
        if agl.get(name) != value:
            rows.append((name, value))
    listed = {name for name, _ in rows}
    for name, value in tex_math_rows():
        if name not in listed and agl.get(name) != value:
            rows.append((name, value))
            listed.add(name)
    return rows


def latin_encodings(agl):
    namespace = {}
    with open(PDFMINER_LATIN, encoding="utf-8") as source:
        exec(compile(source.read(), PDFMINER_LATIN, "exec"), namespace)
    tables = {key: [("?", [])] * 256 for key in ("std", "mac", "win", "pdf")}
    for name, std, mac, win, pdf in namespace["ENCODING"]:
        for key, code in (("std", std), ("mac", mac), ("win", win), ("pdf", pdf)):
            if code is not None:
                tables[key][code] = (name, agl.get(name, []))
    return tables


def standard_encoding(latin):
    table = list(latin["std"])
    table[39] = ("quoteright", [0x27])
    table[96] = ("quoteleft", [0x60])
    table[219] = ("Euro", [0x20AC])
    return table


def mac_roman_encoding(win):
    from fontTools.encodings.MacRoman import MacRoman
    table = [("?", [])] * 256
    for code in range(32, 127):
        table[code] = win[code]
    for code in range(128, 256):
        table[code] = (MacRoman[code], [ord(bytes([code]).decode("mac_roman"))])
    table[202] = ("space", [0x20])
    table[219] = ("currency", [0x20AC])
    return table


def win_ansi_encoding(latin):
    table = list(latin["win"])
    for code in range(128, 256):
        name, _ = table[code]
        if name != "?":
            table[code] = (name, [ord(bytes([code]).decode("cp1252"))])
    table[127] = ("bullet", [0x2022])
    table[160] = ("space", [0x20])
    table[173] = ("hyphen", [0xAD])
    for code in (129, 141, 143, 144, 157):
        table[code] = ("?", [])
    return table


def pdf_doc_encoding(latin):
    table = list(latin["pdf"])
    for code in list(range(0, 24)) + [127, 159, 173]:
        table[code] = ("?", [])
    return table


def with_control_rows(table):
    table = list(table)
    for code, (name, value) in CONTROL_ROWS.items():
        table[code] = (name, [value])
    return table


def dingbats_code_order():
    values = {}
    pattern = re.compile(r"\\pdfglyphtounicode\{tfm:pzdr/([^}]+)\}\{([0-9A-Fa-f ]+)\}")
    with open(GLYPH_TO_UNICODE_TEX, encoding="latin-1") as text:
        for line in text:
            match = pattern.search(line)
            if match and match.group(1) not in values:
                values[match.group(1)] = [int(v, 16) for v in match.group(2).split()]
    table = [("?", [])] * 256
    with open(DINGBATS_AFM, encoding="latin-1") as afm:
        for line in afm:
            match = re.match(r"C (\d+) ; WX \S+ ; N (\S+) ;", line)
            if match and 0 <= int(match.group(1)) < 256:
                name = match.group(2)
                value = [0x20] if name == "space" else values.get(name, [])
                table[int(match.group(1))] = (name, value)
    return table


def symbol_code_order(agl):
    """The Symbol built-in encoding: the glyph names of the metric-compatible
    Symbol font by code, valued through the glyph list."""
    table = [("?", [])] * 256
    with open(SYMBOL_AFM, encoding="latin-1") as afm:
        for line in afm:
            match = re.match(r"C (\d+) ; WX \S+ ; N (\S+) ;", line)
            if match and 0 <= int(match.group(1)) < 256:
                name = match.group(2)
                table[int(match.group(1))] = (name, agl.get(name, []))
    return table


def symbol_font_names(path):
    """The glyph names of a symbol font by code from its core-font metrics
    (the "char" list, one name a line with its code and value in a comment):
    each name from code 0x21 on with its value in U+F021 ... U+F0FF, in code
    order; codes without a glyph are left out."""
    rows = []
    pattern = re.compile(r"^\s*'([^']+)',\s*# C\+0x([0-9A-Fa-f]{2}) # U\+0x([0-9A-Fa-f]{4})")
    with open(path, encoding="latin-1") as metrics:
        in_char = False
        for line in metrics:
            if "'char' =>" in line:
                in_char = True
                continue
            if in_char and line.strip().startswith("]"):
                break
            match = pattern.match(line) if in_char else None
            if not match:
                continue
            name, code, value = match.group(1), int(match.group(2), 16), int(match.group(3), 16)
            if code >= 0x21 and name != ".notdef" and 0xF021 <= value <= 0xF0FF:
                rows.append((name, [value]))
    if not rows:
        fail(f"no glyph names in {path}")
    return rows


# The glyph-order tables: one row per glyph index of each family's standard
# font program. The rows before and after the glyphs of the codes are those
# of the TrueType programs (their first glyphs and, for Symbol, the Euro and
# the long solidus overlay that follow the coded glyphs); the coded glyphs
# come in code order, as in the metric-compatible programs installed here.
SYMBOL_LEADING_ROWS = [(".notdef", []), ("uni0000", []), ("nonmarkingreturn", [0x0D])]
SYMBOL_TRAILING_ROWS = [("Euro", [0x20AC]), ("soliduslongoverlaycmb", [0x0338])]
DINGBATS_LEADING_ROWS = [(".notdef", []), (".null", []), ("uni0000", []), ("controlLF", [0x0A]),
                         ("nonmarkingreturn", [0x0D]), ("space", [0x20])]
# The program holds one more glyph before its last two, whose name no source
# here gives: a second ".notdef" keeps the places of the two after it and is
# never the first match of a name.
DINGBATS_TRAILING_ROWS = [(".notdef", []), ("uniF87F", [0xF87F]), ("uniF87C", [0xF87C])]
WINGDINGS_LEADING_ROWS = [(".notdef", []), (".notdef.g0001", []), (".notdef.g0002", []),
                          ("space", [0x20])]


def symbol_glyph_order(agl):
    coded = [(name, value) for name, value in symbol_code_order(agl)
             if name != "?" and name != "Euro"]
    return SYMBOL_LEADING_ROWS + coded + SYMBOL_TRAILING_ROWS


def dingbats_glyph_order():
    """The coded glyphs named by their characters (uni2701 ...), as the
    TrueType program names them."""
    coded = [(f"uni{value[0]:04X}", value) for name, value in dingbats_code_order()
             if name not in ("?", "space") and value]
    return DINGBATS_LEADING_ROWS + coded + DINGBATS_TRAILING_ROWS


def cff_standard_encoding(agl):
    from fontTools.cffLib import cffStandardStrings
    from fontTools.encodings.StandardEncoding import StandardEncoding
    rows = []
    for code in range(256):
        name = StandardEncoding[code]
        if name == ".notdef":
            rows.append((0, ".notdef", [0x20]))
        else:
            rows.append((cffStandardStrings.index(name), name, agl.get(name, [])))
    return rows


def case_pairs():
    pairs = [(0x00DF, 0x1E9E), (0x0178, 0x00FF)]
    with open(UNICODE_DATA, encoding="utf-8") as text:
        for line in text:
            fields = line.split(";")
            point = int(fields[0], 16)
            lower = fields[13]
            if not lower or not any(first <= point <= last for first, last in CASE_RANGES):
                continue
            lower = int(lower, 16)
            if point <= 0xFFFF and lower <= 0xFFFF and (point, lower) not in pairs:
                pairs.append((point, lower))
    return pairs


def cpp_string(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


# kVKPDFGlyphNameLength in engine/fonts_colours/glyphs/VKPDFGlyphTables.h: the
# rows hold their names.
GLYPH_NAME_LENGTH = 47


def row_name(text):
    if len(text.encode("utf-8")) > GLYPH_NAME_LENGTH:
        sys.exit(f"generate_glyph_tables.py: the glyph name {text} is longer than "
                 f"kVKPDFGlyphNameLength ({GLYPH_NAME_LENGTH})")
    return cpp_string(text)


def unicode_initialiser(points):
    units = utf16_units(points)[:4]
    units += [0] * (4 - len(units))
    return "{" + ", ".join(f"0x{u:04X}" for u in units) + "}"


def name_rows(rows):
    return [f"    {{{row_name(name)}, {unicode_initialiser(value)}}}," for name, value in rows]


def write_glyph_tables(folder):
    agl_rows = read_glyph_list(GLYPH_LIST)
    agl = {}
    for name, value in agl_rows:
        agl.setdefault(name, value)
    latin = latin_encodings(agl)
    win = with_control_rows(win_ansi_encoding(latin))
    encodings = [
        ("kStandardEncodingRows", with_control_rows(standard_encoding(latin))),
        ("kMacRomanEncodingRows", with_control_rows(mac_roman_encoding(win))),
        ("kWinAnsiEncodingRows", win),
        ("kPDFDocEncodingRows", pdf_doc_encoding(latin)),
        # No Debian package ships MacExpertEncoding: its rows stay undefined.
        ("kMacExpertEncodingRows", with_control_rows([("?", [])] * 256)),
    ]
    lines = ["// Generated by tools/generate_glyph_tables.py; do not edit.", "",
             '#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"', ""]

    def table(name, rows):
        lines.append(f"static const VKPDFGlyphNameRow {name}[] = {{")
        lines.extend(name_rows(rows))
        lines.append('    {"", {0, 0, 0, 0}},')
        lines.append("};")

    table("kGlyphListRows", glyph_rows())
    table("kTeXGlyphRows", tex_rows(agl))
    for name, rows in encodings:
        table(name, rows)
    table("kDingbatsCodeOrderRows", dingbats_code_order())
    table("kSymbolCodeOrderRows", symbol_code_order(agl))
    table("kWingdingsNameRows", symbol_font_names(WINGDINGS_METRICS))
    table("kWebdingsNameRows", symbol_font_names(WEBDINGS_METRICS))
    table("kSymbolGlyphOrderRows", symbol_glyph_order(agl))
    table("kDingbatsGlyphOrderRows", dingbats_glyph_order())
    table("kWingdingsGlyphOrderRows",
          WINGDINGS_LEADING_ROWS + symbol_font_names(WINGDINGS_METRICS))
    table("kWebdingsGlyphOrderRows", WINGDINGS_LEADING_ROWS + symbol_font_names(WEBDINGS_METRICS))

    lines.append("static const VKPDFCFFStandardRow kCFFStandardRows[256] = {")
    for sid, name, value in cff_standard_encoding(agl):
        lines.append(f"    {{{sid}, {row_name(name)}, {unicode_initialiser(value)}}},")
    lines.append("};")

    pairs = case_pairs()
    lines.append("static const VKPDFCasePair kCasePairRows[] = {")
    for upper, lower in pairs:
        lines.append(f"    {{0x{upper:04X}, 0x{lower:04X}}},")
    lines.append("    {0, 0},")
    lines.append("};")

    lines += [
        "",
        "const VKPDFGlyphNameRow *VKPDFGlyphListTable() { return kGlyphListRows; }",
        "const VKPDFGlyphNameRow *VKPDFTeXGlyphTable() { return kTeXGlyphRows; }",
        "const VKPDFGlyphNameRow *VKPDFStandardEncodingTable(VKPDFStandardEncoding encoding) {",
        "  switch (encoding) {",
        "    case VKPDFStandardEncoding::standard: return kStandardEncodingRows;",
        "    case VKPDFStandardEncoding::macRoman: return kMacRomanEncodingRows;",
        "    case VKPDFStandardEncoding::winAnsi: return kWinAnsiEncodingRows;",
        "    case VKPDFStandardEncoding::pdfDoc: return kPDFDocEncodingRows;",
        "    case VKPDFStandardEncoding::macExpert: return kMacExpertEncodingRows;",
        "  }",
        "  return kStandardEncodingRows;",
        "}",
        "const VKPDFGlyphNameRow *VKPDFDingbatsCodeOrderTable() { return kDingbatsCodeOrderRows; }",
        "const VKPDFGlyphNameRow *VKPDFSymbolCodeOrderTable() { return kSymbolCodeOrderRows; }",
        "const VKPDFGlyphNameRow *VKPDFWingdingsNameTable() { return kWingdingsNameRows; }",
        "const VKPDFGlyphNameRow *VKPDFWebdingsNameTable() { return kWebdingsNameRows; }",
        "const VKPDFGlyphNameRow *VKPDFSymbolGlyphOrderTable() { return kSymbolGlyphOrderRows; }",
        "const VKPDFGlyphNameRow *VKPDFDingbatsGlyphOrderTable() {",
        "  return kDingbatsGlyphOrderRows;",
        "}",
        "const VKPDFGlyphNameRow *VKPDFWingdingsGlyphOrderTable() {",
        "  return kWingdingsGlyphOrderRows;",
        "}",
        "const VKPDFGlyphNameRow *VKPDFWebdingsGlyphOrderTable() {",
        "  return kWebdingsGlyphOrderRows;",
        "}",
        "const VKPDFCFFStandardRow *VKPDFCFFStandardTable() { return kCFFStandardRows; }",
        "const VKPDFCasePair *VKPDFCasePairTable() { return kCasePairRows; }",
    ]
    write(folder, "VKPDFGlyphTablesData.cpp", lines)


# CMaps -------------------------------------------------------------------

def hex_code(text):
    return int(text.strip("<>"), 16)


def parse_cmap(folder, name, cache):
    """code -> CID of a CMap file, its usecmap parent included."""
    if name in cache:
        return cache[name]
    path = os.path.join(folder, name)
    with open(path, encoding="latin-1") as text:
        content = text.read()
    mapping = {}
    parent = re.search(r"/(\S+)\s+usecmap", content)
    if parent:
        mapping.update(parse_cmap(folder, parent.group(1), cache))
    for block in re.finditer(r"begincidrange(.*?)endcidrange", content, re.S):
        for first, last, cid in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)",
                                           block.group(1)):
            first, last, cid = int(first, 16), int(last, 16), int(cid)
            for code in range(first, min(last, HIGHEST_CODE) + 1):
                mapping[code] = cid + code - first
    for block in re.finditer(r"begincidchar(.*?)endcidchar", content, re.S):
        for code, cid in re.findall(r"<([0-9a-fA-F]+)>\s*(\d+)", block.group(1)):
            if int(code, 16) <= HIGHEST_CODE:
                mapping[int(code, 16)] = int(cid)
    cache[name] = mapping
    return mapping


def cmap_file(folder, column):
    if os.path.exists(os.path.join(folder, column)):
        return column
    if column in ("H-H", "H-V"):
        return column[2:]
    if column.endswith("-H") and os.path.exists(os.path.join(folder, column[:-2])):
        return column[:-2]
    return None


NOT_MAPPED = 0xFFFFFFFF  # a code the column's base maps and the column does not


def ranges_of(mapping):
    """Runs of consecutive codes with consecutive CIDs (or all NOT_MAPPED):
    (first, last, cid)."""
    runs = []
    for code in sorted(mapping):
        cid = mapping[code]
        if runs and runs[-1][1] + 1 == code:
            last = runs[-1]
            if (cid == NOT_MAPPED and last[2] == NOT_MAPPED) or (
                    cid != NOT_MAPPED and last[2] != NOT_MAPPED and last[2] + code - last[0] == cid):
                last[1] = code
                continue
        runs.append([code, code, cid])
    return runs


def difference(mapping, base):
    """What a column changes of its base: new and different codes, and the
    base's codes it lacks as NOT_MAPPED."""
    changes = {code: cid for code, cid in mapping.items() if base.get(code) != cid}
    changes.update({code: NOT_MAPPED for code in base if code not in mapping})
    return changes


def write_cid_tables(folder):
    lines = ["// Generated by tools/generate_glyph_tables.py; do not edit.", "",
             '#include "engine/fonts_colours/glyphs/VKPDFGlyphTables.h"', ""]
    collections = []
    for short, registry_name, columns in COLLECTIONS:
        cmap_folder = os.path.join(POPPLER_DATA, "cMap", registry_name)
        with open(os.path.join(POPPLER_DATA, "cidToUnicode", registry_name)) as text:
            unicode_values = [int(line, 16) for line in text if line.strip()]
        lines.append(f"static const uint32_t k{short}Unicode[] = {{")
        for start in range(0, len(unicode_values), 12):
            lines.append("    " + ", ".join(f"0x{v:X}" for v in unicode_values[start:start + 12]) + ",")
        lines.append("};")
        cache = {}
        made = []  # (file name, mapping) of the columns written
        column_rows = []
        for column in columns.split():
            source = cmap_file(cmap_folder, column)
            if source is None or any(name == source for name, _ in made):
                continue
            mapping = parse_cmap(cmap_folder, source, cache)
            # Each column is stored as its changes to the earlier column it
            # differs least from (or whole), which keeps the tables small.
            base_index, changes = -1, mapping
            for index, (_, other) in enumerate(made):
                candidate = difference(mapping, other)
                if len(candidate) < len(changes):
                    base_index, changes = index, candidate
            runs = ranges_of(changes)
            array = f"k{short}Ranges{len(made)}"
            lines.append(f"static const VKPDFCIDRange {array}[] = {{")
            for start in range(0, len(runs), 6):
                lines.append("    " + " ".join(
                    f"{{0x{a:X}, 0x{b:X}, 0x{c:X}}}," for a, b, c in runs[start:start + 6]))
            lines.append("};")
            # A column is named after its CMap file, the name a font's
            # /Encoding gives.
            column_rows.append(f"    {{{cpp_string(source)}, {array}, {len(runs)}, {base_index}}},")
            made.append((source, mapping))
        lines.append(f"static const VKPDFCIDColumn k{short}Columns[] = {{")
        lines.extend(column_rows)
        lines.append("};")
        collections.append(
            f"    {{k{short}Unicode, {len(unicode_values)}, k{short}Columns, {len(column_rows)}}},")
    lines += kana_pair_lines()
    lines.append("static const VKPDFCIDCollectionTable kCollections[] = {")
    lines.extend(collections)
    lines.append("};")
    lines += [
        "",
        "const VKPDFKanaPair *VKPDFIdentityKanaPairs() { return kKanaPairs; }",
        "",
        "const VKPDFCIDCollectionTable *VKPDFCIDTable(int32_t collection) {",
        f"  if (collection < 1 || collection > {len(collections)}) return nullptr;",
        "  return &kCollections[collection - 1];",
        "}",
    ]
    write(folder, "VKPDFCIDTablesData.cpp", lines)


# The ruby (furigana) kana of Adobe-Japan1 have no Unicode value of their
# own: no CMap maps a code to them and the CID-to-Unicode table gives them 0.
# An identity font that shows them is read as the kana of their base glyphs.
KANA_CID_RANGES = [(0x3161, 0x3244), (0x402C, 0x403F)]
KANA_RANGES = [(0x3041, 0x30FE), (0x31F1, 0x31FF)]
KANA_PAIR_COUNT = 222


def kana_pair_lines():
    """The (ruby CID, kana) pairs, sorted by kana and then CID; a 0 pair ends
    them."""
    with open(os.path.join(POPPLER_DATA, "cidToUnicode", "Adobe-Japan1")) as text:
        unicode_values = [int(line, 16) for line in text if line.strip()]
    pairs = {}
    with open(JAPAN1_RUBY) as text:
        for line in text:
            if not line.strip() or line.startswith("#"):
                continue
            base, ruby = (int(field) for field in line.split())
            if not any(first <= ruby <= last for first, last in KANA_CID_RANGES):
                continue
            value = unicode_values[base] if base < len(unicode_values) else 0
            if any(first <= value <= last for first, last in KANA_RANGES):
                pairs.setdefault(ruby, value)
    rows = sorted((value, ruby) for ruby, value in pairs.items())
    if len(rows) != KANA_PAIR_COUNT:
        fail(f"{JAPAN1_RUBY} gives {len(rows)} kana pairs, not {KANA_PAIR_COUNT}")
    lines = ["static const VKPDFKanaPair kKanaPairs[] = {"]
    for start in range(0, len(rows), 6):
        lines.append("    " + " ".join(
            f"{{0x{ruby:X}, 0x{value:X}}}," for value, ruby in rows[start:start + 6]))
    lines.append("    {0, 0},")
    lines.append("};")
    return lines


def write(folder, name, lines):
    path = os.path.join(folder, name)
    temporary = path + ".tmp"
    with open(temporary, "w", encoding="utf-8") as output:
        output.write("\n".join(lines) + "\n")
    os.replace(temporary, path)


def main():
    if len(sys.argv) != 2:
        fail("usage: generate_glyph_tables.py OUTPUT_FOLDER | --check")
    require_files()
    if sys.argv[1] == "--check":
        return
    os.makedirs(sys.argv[1], exist_ok=True)
    write_glyph_tables(sys.argv[1])
    write_cid_tables(sys.argv[1])


if __name__ == "__main__":
    main()
