#!/usr/bin/env python3
"""Tests of the word attribute check, and of the conversion through it.

    word_attribute_check_test.py [ARDIX]

The check's own parts run on a trace listing and a package made here. With
ARDIX (and mutool) it also converts a PDF made here, whose words are drawn
at known sizes, scales and fonts, and requires every word to match; and it
converts a corpus package with tables added here, whose table and cell
styles must stay applied. Exits with 77 (skipped) when mutool is missing.
"""

import io
import math
import re
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import word_attribute_check as check  # noqa: E402
from idml_jing import jing_errors  # noqa: E402

ARDIX = None

TRACE = """<document filename="x.pdf">
<page number="1" mediabox="0 0 600 800">
<fill_text colorspace="DeviceGray" color="0" transform="1 0 0 -1 0 800">
    <span font="ABCDEF+Helvetica-Bold" wmode="0" bidi="0" trm="20 0 0 10">
        <g unicode="W" glyph="W" x="10" y="10" adv=".5"/>
        <g unicode="i" glyph="i" x="20" y="10" adv=".5"/>
        <g unicode=" " glyph="space" x="30" y="10" adv=".25"/>
        <g unicode="d" glyph="d" x="35" y="10" adv=".5"/>
        <g unicode="e" glyph="e" x="80" y="10" adv=".5"/>
    </span>
</fill_text>
<fill_text colorspace="DeviceGray" color="0" transform="0 .5 -.5 0 600 0">
    <span font="Times-Italic" wmode="0" bidi="0" trm="16 0 0 -16">
        <g unicode="S" glyph="S" x="10" y="10" adv=".5"/>
        <g unicode="&lt;" glyph="less" x="18" y="10" adv=".5"/>
    </span>
</fill_text>
</page>
</document>
"""

STYLES = """<?xml version="1.0" encoding="UTF-8"?>
<idPkg:Styles xmlns:idPkg="http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging">
<RootCharacterStyleGroup>
  <CharacterStyle Self="CharacterStyle/$ID/[No character style]"/>
  <CharacterStyleGroup Self="g1">
    <CharacterStyle Self="CharacterStyle/Base" PointSize="9" HorizontalScale="150"/>
    <CharacterStyle Self="CharacterStyle/Child" FontStyle="Bold Italic">
      <Properties><BasedOn type="object">CharacterStyle/Base</BasedOn></Properties>
    </CharacterStyle>
  </CharacterStyleGroup>
</RootCharacterStyleGroup>
<RootParagraphStyleGroup>
  <ParagraphStyle Self="ParagraphStyle/$ID/[No paragraph style]" PointSize="12"
      HorizontalScale="100" FontStyle="Regular">
    <Properties><AppliedFont type="string">Minion Pro</AppliedFont></Properties>
  </ParagraphStyle>
  <ParagraphStyle Self="ParagraphStyle/Body" PointSize="11">
    <Properties><AppliedFont type="string">Arial</AppliedFont>
    <BasedOn type="object">ParagraphStyle/$ID/[No paragraph style]</BasedOn></Properties>
  </ParagraphStyle>
</RootParagraphStyleGroup>
</idPkg:Styles>
"""

STORY = """<?xml version="1.0" encoding="UTF-8"?>
<idPkg:Story xmlns:idPkg="http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging">
<Story Self="u1">
  <ParagraphStyleRange AppliedParagraphStyle="ParagraphStyle/Body">
    <CharacterStyleRange AppliedCharacterStyle="CharacterStyle/Child">
      <Content>styled</Content>
    </CharacterStyleRange>
    <CharacterStyleRange AppliedCharacterStyle="CharacterStyle/$ID/[No character style]"
        VerticalScale="50">
      <Content> plain&#x9;</Content>
      <Br/>
      <Content>next</Content>
    </CharacterStyleRange>
    <CharacterStyleRange AppliedCharacterStyle="CharacterStyle/Base" PointSize="7">
      <Properties><AppliedFont type="string">Courier</AppliedFont></Properties>
      <Content>own</Content>
    </CharacterStyleRange>
    <CharacterStyleRange AppliedCharacterStyle="CharacterStyle/$ID/[No character style]"
        Position="Superscript">
      <Content> raised</Content>
    </CharacterStyleRange>
  </ParagraphStyleRange>
</Story>
</idPkg:Story>
"""


def package_bytes(stories, spreads=()):
    """A package of stories; spreads lists, per spread, the Self of the story
    each of its frames holds (one page a spread)."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w") as archive:
        archive.writestr("Resources/Styles.xml", STYLES)
        archive.writestr("Resources/Preferences.xml",
                         '<Preferences><TextPreference SuperscriptSize="50"/></Preferences>')
        packaging = 'xmlns:idPkg="http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging"'
        archive.writestr("designmap.xml", "<Document %s>%s</Document>" % (packaging, "".join(
            '<idPkg:Spread src="Spreads/Spread_s%d.xml"/>' % index for index in range(len(spreads)))))
        for index, frames in enumerate(spreads):
            archive.writestr("Spreads/Spread_s%d.xml" % index,
                             '<idPkg:Spread %s><Spread Self="s%d"><Page Self="p%d"/>%s</Spread>'
                             '</idPkg:Spread>' % (packaging, index, index, "".join(
                                 '<TextFrame Self="f%s" ParentStory="%s"/>' % (story, story)
                                 for story in frames)))
        for index, story in enumerate(stories):
            archive.writestr("Stories/Story_u%d.xml" % index, story)
    buffer.seek(0)
    return buffer


def simple_story(self_name, ranges):
    """A story of one paragraph whose ranges are (font, text) pairs, each range
    with its font in a Properties element as the converter writes it."""
    return ('<idPkg:Story xmlns:idPkg="http://ns.adobe.com/AdobeInDesign/idml/1.0/packaging">'
            '<Story Self="%s"><ParagraphStyleRange AppliedParagraphStyle="ParagraphStyle/Body">%s'
            '</ParagraphStyleRange></Story></idPkg:Story>' % (self_name, "".join(
                '<CharacterStyleRange AppliedCharacterStyle="CharacterStyle/$ID/[No character style]">'
                '<Properties><AppliedFont type="string">%s</AppliedFont></Properties>'
                '<Content>%s</Content></CharacterStyleRange>' % (font, text) for font, text in ranges)))


class TraceWords(unittest.TestCase):
    def test_sizes_fonts_and_word_breaks(self):
        words = check.pdf_words(TRACE)
        self.assertEqual([w.text for w in words], ["Wi", "d", "e", "S<"])
        wide = words[0]
        # trm 20 x 10 under a flip: 10 pt high, 20 pt wide.
        self.assertAlmostEqual(wide.height, 10)
        self.assertAlmostEqual(wide.width, 20)
        self.assertEqual((wide.family, wide.bold, wide.italic), ("Helvetica", True, False))
        # Rotated and halved by the transformation matrix: 8 pt.
        rotated = words[3]
        self.assertAlmostEqual(rotated.height, 8)
        self.assertAlmostEqual(rotated.width, 8)
        self.assertEqual((rotated.family, rotated.bold, rotated.italic), ("Times", False, True))

    def test_font_names(self):
        cases = [("ABCDEF+Arial-BoldItalicMT", ("Arial", True, True)),
                 ("TimesNewRomanPS-BoldMT", ("TimesNewRomanPS", True, False)),
                 ("Arial,Italic", ("Arial", False, True)),
                 ("MinionPro-It", ("MinionPro", False, True)),
                 ("HelveticaLTStd-CondObl", ("HelveticaLTStd", False, True)),
                 ("Helvetica", ("Helvetica", False, False)),
                 ("TimesNewRomanBold", ("TimesNewRoman", True, False))]
        for name, expected in cases:
            family, style = check.postscript_parts(name)
            self.assertEqual((family,) + check.style_flags(style), expected, name)
        self.assertTrue(check.families_equal("Times New Roman", "TimesNewRomanPS"))
        self.assertTrue(check.families_equal("Arial", "ArialMT"))
        self.assertFalse(check.families_equal("Arial", "Courier"))


class PackageWords(unittest.TestCase):
    def test_attributes_resolve_through_both_style_chains(self):
        words = {w.text: w for w in check.idml_words(package_bytes([STORY]))}
        self.assertEqual(sorted(words), ["next", "own", "plain", "raised", "styled"])
        self.assertEqual(words["raised"].height, 5.5)  # half the size, as the preferences say
        styled = words["styled"]  # size and scale from Base, style from Child, font from Body
        self.assertEqual((styled.height, styled.width), (9, 13.5))
        self.assertEqual((styled.family, styled.bold, styled.italic), ("Arial", True, True))
        plain = words["plain"]  # the paragraph style's size and font, its own vertical scale
        self.assertEqual((plain.height, plain.width), (5.5, 11))
        self.assertEqual((plain.family, plain.bold), ("Arial", False))
        self.assertEqual(words["next"].height, 5.5)
        own = words["own"]  # the range's own values come first
        self.assertEqual((own.height, own.width, own.family), (7, 10.5, "Courier"))

    def test_words_run_across_ranges_of_equal_attributes(self):
        # Ranges that differ only in what the check does not read (tracking)
        # make one word; a change of font ends the word, as a new span does in
        # the PDF.
        story = simple_story("u1", [("Arial", "mes"), ("Arial", "u"), ("Arial", "rer a1 ["),
                                    ("Courier", "x2701"), ("Arial", "]")])
        words = check.idml_words(package_bytes([story]))
        self.assertEqual([(w.text, w.family) for w in words],
                         [("mesurer", "Arial"), ("a1", "Arial"), ("[", "Arial"),
                          ("x2701", "Courier"), ("]", "Arial")])

    def test_pairing_keeps_to_the_page(self):
        # The same sentence on two pages in two fonts: each page's words pair
        # with the story on that page's spread, whatever the stories' order.
        sentence = "the quick brown fox"
        stories = [simple_story("u2", [("Times", sentence)]),
                   simple_story("u1", [("Courier", sentence)])]
        package = check.idml_words(package_bytes(stories, spreads=[["u1"], ["u2"]]))
        self.assertEqual(package.pages_per_spread, [1, 1])
        pdf = [check.Word(text, 12, 12, family, False, False, page=page)
               for page, family in ((0, "Courier"), (1, "Times")) for text in sentence.split()]
        counts = check.compare(pdf, package)
        self.assertEqual((counts["paired"], counts["family"]), (8, 8))
        # Words on no spread (no designmap) still pair over the whole document.
        loose = check.idml_words(package_bytes(stories))
        self.assertEqual(check.compare(pdf, loose)["paired"], 8)

    def test_pairing_and_shares(self):
        pdf = [check.Word(t, 10, 10, "Arial", False, False) for t in ("a", "b", "a", "c")]
        package = [check.Word("a", 10, 10, "Arial", False, False),
                   check.Word("b", 10.2, 10.6, "Arial", True, False),
                   check.Word("a", 11, 10, "Courier", False, False)]
        counts = check.compare(pdf, package)
        self.assertEqual((counts["words"], counts["paired"]), (4, 3))
        self.assertEqual((counts["height"], counts["width"], counts["family"], counts["bold"]),
                         (2, 2, 2, 2))


# A page of words at known sizes: a text matrix twice as wide as high, a
# halving transformation matrix, a horizontal scale, and a header whose
# two runs (18 pt and 8 pt, two fonts) are joined by a tab.
CONTENT = b"""BT /F1 10 Tf 2 0 0 1 72 700 Tm (Wide words drawn here) Tj ET
q 0.5 0 0 0.5 0 0 cm BT /F1 30 Tf 144 1200 Td (Halved sizes everywhere) Tj ET Q
BT /F2 12 Tf 80 Tz 72 560 Td (Narrow condensed letters) Tj 100 Tz ET
BT /F2 18 Tf 72 500 Td (Chapter) Tj /F1 8 Tf 300 0 Td (small heading note) Tj ET
BT /F3 11 Tf 1 0 0.3 1 72 440 Tm (Slanted italic sample) Tj ET
"""


def fixture_pdf():
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R /F2 6 0 R /F3 7 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(CONTENT) + CONTENT + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Bold >>",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Times-Italic >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    start = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, start)
    return bytes(out)


class Conversion(unittest.TestCase):
    def test_every_word_keeps_its_drawn_size_scale_and_font(self):
        if ARDIX is None:
            self.skipTest("no ardix program given")
        with tempfile.TemporaryDirectory() as folder:
            pdf = os.path.join(folder, "words.pdf")
            with open(pdf, "wb") as handle:
                handle.write(fixture_pdf())
            package = check.convert(ARDIX, pdf, folder)
            self.assertIsNotNone(package, "not converted")
            pdf_words = check.pdf_words(check.trace(pdf))
            self.assertEqual(len(pdf_words), 17)
            counts = check.compare(pdf_words, check.idml_words(package))
            misses = ["%s: %.2f/%.2f %s against %.2f/%.2f %s" % (
                w.text, w.height, w.width, w.font, o.height, o.width, o.family)
                for w, o in counts["misses"]]
            self.assertEqual(counts["paired"], 17, misses)
            for column in check.COLUMNS:
                self.assertEqual(counts[column], 17, "%s: %s" % (column, misses))


class Shapes(unittest.TestCase):
    """A PDF InDesign made from a package of ovals, polygons and rectangles
    converts back to those shapes, where the source has them, in the colours
    the PDF draws."""

    def test_filled_shapes_come_back_as_shapes(self):
        corpus = os.environ.get("ARDIX_CORPUS_DIR", "")
        source = os.path.join(corpus, "idml", "idml-to-pdf-shapes.idml")
        pdf = os.path.join(corpus, "pdf", "idml-to-pdf-shapes-expected.pdf")
        if ARDIX is None or not (os.path.exists(source) and os.path.exists(pdf)):
            self.skipTest("no ardix program or no shared sample documents")
        with tempfile.TemporaryDirectory() as folder:
            package = check.convert(ARDIX, pdf, folder)
            self.assertIsNotNone(package, "not converted")
            converted = check.package_shapes(package)
        kinds = [kind for kind, _, _ in converted]
        self.assertEqual(kinds.count("Oval"), 3, kinds)
        self.assertEqual(kinds.count("Polygon"), 3, kinds)
        self.assertEqual(kinds.count("GraphicLine"), 0, kinds)
        # The source's frame that only clips a group comes back as a frame
        # without fill, of its outline, holding what it clips.
        self.assertGreaterEqual(kinds.count("Rectangle"), 3, kinds)
        frames = [anchors for kind, fill, anchors in check.package_shapes(source)
                  if kind == "Rectangle" and fill is None]
        self.assertEqual(len(frames), 1)
        self.assertTrue(any(kind == "Rectangle" and fill is None and
                            check.same_outline(frames[0], anchors)
                            for kind, fill, anchors in converted), converted)
        fills = check.trace_fill_colours(check.trace(pdf))
        # Every filled shape of the source is there, of its kind, within a point.
        wanted = [(kind, anchors) for kind, fill, anchors in check.package_shapes(source)
                  if fill is not None and kind != "GraphicLine"]
        self.assertEqual(len(wanted), 8)
        for kind, anchors in wanted:
            matches = [shape for shape in converted
                       if shape[0] == kind and check.same_outline(anchors, shape[2])]
            self.assertEqual(len(matches), 1, "%s at %s" % (kind, anchors[:2]))
            # Its fill is the colour the PDF fills the same place with.
            _, (space, values), outline = matches[0]
            self.assertEqual(space, "RGB")
            xs, ys = [p[0] for p in outline], [p[1] for p in outline]
            centre = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
            drawn = min(fills, key=lambda fill: math.hypot(fill[1][0] - centre[0],
                                                            fill[1][1] - centre[1]))
            self.assertLessEqual(max(abs(a - b) for a, b in zip(values, drawn[0])), 1,
                                 "%s: %s against %s" % (kind, values, drawn[0]))


class FontTypes(unittest.TestCase):
    """Fonts.xml of PDFs with composite and CFF fonts validates against the
    package schema (its DOMVersion set to the schema's)."""

    def test_fonts_part_validates(self):
        corpus = os.environ.get("ARDIX_CORPUS_DIR", "")
        schema = os.path.join(corpus, "..", "idml-reference", "schemas", "package", "Resources",
                              "Fonts.rnc")
        names = ["idml-to-pdf-4pages-expected", "idml-to-pdf-textframe-expected",
                 "pdfjs-ArabicCIDTrueType", "pdfjs-cid_cff"]
        pdfs = [os.path.join(corpus, "pdf", name + ".pdf") for name in names]
        if ARDIX is None or shutil.which("jing") is None or not os.path.exists(schema) \
                or not all(os.path.exists(pdf) for pdf in pdfs):
            self.skipTest("no ardix program, jing or shared sample documents")
        schema_text = open(schema, encoding="utf-8").read()
        with tempfile.TemporaryDirectory() as folder:
            for pdf in pdfs:
                package = check.convert(ARDIX, pdf, folder)
                self.assertIsNotNone(package, pdf)
                with zipfile.ZipFile(package) as archive:
                    part = archive.read("Resources/Fonts.xml").decode("utf-8")
                self.assertNotIn('FontType="Type0"', part)
                version = re.search(r'attribute DOMVersion \{ "([^"]*)" \}', schema_text)
                if version is not None:
                    part = re.sub(r'DOMVersion="[^"]*"', 'DOMVersion="%s"' % version.group(1),
                                  part, count=1)
                written = os.path.join(folder, "Fonts.xml")
                with open(written, "w", encoding="utf-8") as handle:
                    handle.write(part)
                result = subprocess.run(["jing", "-c", schema, written], capture_output=True,
                                        text=True, check=False,
                                        env=dict(os.environ, JAVA_TOOL_OPTIONS="-XX:-UsePerfData"))
                self.assertEqual(result.stdout.strip(), "", os.path.basename(pdf))



def table_xml(self_name, style, cell_style, priorities=("0", "0")):
    """A one-row, two-column table with the given table and cell styles; a
    cell whose priority is None has no AppliedCellStylePriority."""
    cells = "".join(
        '<Cell Self="%si%d" Name="%d:0" RowSpan="1" ColumnSpan="1" AppliedCellStyle="%s"%s>'
        '<ParagraphStyleRange '
        'AppliedParagraphStyle="ParagraphStyle/$ID/NormalParagraphStyle"><CharacterStyleRange '
        'AppliedCharacterStyle="CharacterStyle/$ID/[No character style]"><Content>%s</Content>'
        '</CharacterStyleRange></ParagraphStyleRange></Cell>'
        % (self_name, index, index, cell_style,
           "" if priorities[index] is None
           else ' AppliedCellStylePriority="%s"' % priorities[index], "AB"[index])
        for index in range(2))
    return ('<Table Self="%s" HeaderRowCount="0" FooterRowCount="0" BodyRowCount="1" '
            'ColumnCount="2" AppliedTableStyle="%s" TableDirection="LeftToRightDirection">'
            '<Row Self="%sRow0" Name="0" SingleRowHeight="20" />'
            '<Column Self="%sColumn0" Name="0" SingleColumnWidth="100" />'
            '<Column Self="%sColumn1" Name="1" SingleColumnWidth="100" />%s</Table>'
            % (self_name, style, self_name, self_name, self_name, cells))


def plain_package_parts():
    """The parts of the plain corpus package, or None without the corpus."""
    corpus = os.environ.get("ARDIX_CORPUS_DIR", "")
    source = os.path.join(corpus, "idml", "idmllib-plain.idml")
    if ARDIX is None or not os.path.exists(source):
        return None
    with zipfile.ZipFile(source) as archive:
        return {name: archive.read(name) for name in archive.namelist()}


def with_tables(parts, tables):
    """Puts the tables' XML after the first text of the plain package's story."""
    story_name = "Stories/Story_ue1.xml"
    story = parts[story_name].decode("utf-8")
    story = story.replace("<Content>Text</Content>", "<Content>Text</Content>" + tables, 1)
    parts[story_name] = story.encode("utf-8")
    return "<Table " in story


def convert_parts(test, parts, folder):
    """Writes the parts as a package in the folder and converts it; returns the
    written package's path."""
    edited = os.path.join(folder, "tables.idml")
    with zipfile.ZipFile(edited, "w") as archive:
        archive.writestr("mimetype", parts.pop("mimetype"), zipfile.ZIP_STORED)
        for name, data in parts.items():
            archive.writestr(name, data, zipfile.ZIP_DEFLATED)
    # Packages are opened by the belvo edition.
    run = subprocess.run([ARDIX, "--edition", "belvo", "-convertToIDML", edited],
                         capture_output=True, text=True, check=False, timeout=600)
    package = os.path.join(folder, "tables_idml", "tables.idml")
    test.assertTrue(os.path.exists(package), run.stderr)
    return package


def written_stories(archive):
    return "".join(archive.read(name).decode("utf-8") for name in archive.namelist()
                   if name.startswith("Stories/"))


def package_schemas():
    corpus = os.environ.get("ARDIX_CORPUS_DIR", "")
    schemas = os.path.join(corpus, "..", "idml-reference", "schemas", "package")
    return schemas if shutil.which("jing") is not None and os.path.isdir(schemas) else None


class TableStyles(unittest.TestCase):
    """Tables of a corpus package, with built-in, user and grouped table and
    cell styles added here, keep their styles through a conversion; the
    package validates."""

    # The table and cell styles of each table; the package's styles keep no
    # groups, so a grouped style is named by its own name.
    STYLES = [
        ("TableStyle/$ID/[Basic Table]", "CellStyle/$ID/[None]"),
        ("TableStyle/Mine", "CellStyle/Shade"),
        ("TableStyle/Group%3aInner", "CellStyle/Cells%3aInner"),
        ("TableStyle/$ID/[No table style]", "CellStyle/$ID/[None]"),
    ]
    WRITTEN = [
        ("TableStyle/$ID/[Basic Table]", "CellStyle/$ID/[None]"),
        ("TableStyle/Mine", "CellStyle/Shade"),
        ("TableStyle/Inner", "CellStyle/Inner"),
        ("TableStyle/$ID/[No table style]", "CellStyle/$ID/[None]"),
    ]

    def test_table_styles_survive_a_round_trip(self):
        parts = plain_package_parts()
        if parts is None:
            self.skipTest("no ardix program or no shared sample documents")
        tables = "".join(table_xml("uf%d" % index, style, cell)
                         for index, (style, cell) in enumerate(self.STYLES))
        self.assertTrue(with_tables(parts, tables))
        styles = parts["Resources/Styles.xml"].decode("utf-8")
        self.assertIn('Self="TableStyle/$ID/[Basic Table]"', styles)
        user = ('<TableStyle Self="TableStyle/Mine" Name="Mine" SpaceBefore="7"><Properties>'
                '<BasedOn type="object">TableStyle/$ID/[Basic Table]</BasedOn></Properties>'
                '</TableStyle><TableStyleGroup Self="TableStyleGroup/Group" Name="Group">'
                '<TableStyle Self="TableStyle/Group%3aInner" Name="Inner" /></TableStyleGroup>')
        styles = styles.replace("</RootTableStyleGroup>", user + "</RootTableStyleGroup>", 1)
        cells = ('<CellStyle Self="CellStyle/Shade" Name="Shade" />'
                 '<CellStyleGroup Self="CellStyleGroup/Cells" Name="Cells">'
                 '<CellStyle Self="CellStyle/Cells%3aInner" Name="Inner" /></CellStyleGroup>')
        styles = styles.replace("</RootCellStyleGroup>", cells + "</RootCellStyleGroup>", 1)
        parts["Resources/Styles.xml"] = styles.encode("utf-8")
        with tempfile.TemporaryDirectory() as folder:
            package = convert_parts(self, parts, folder)
            with zipfile.ZipFile(package) as archive:
                written = written_stories(archive)
                written_styles = archive.read("Resources/Styles.xml").decode("utf-8")
                self.assertEqual(re.findall(r'AppliedTableStyle="([^"]*)"', written),
                                 [style for style, _ in self.WRITTEN])
                self.assertEqual(re.findall(r'AppliedCellStyle="([^"]*)"', written),
                                 [cell for _, cell in self.WRITTEN for _ in range(2)])
                # Every applied style is a style of the package.
                for style, cell in self.WRITTEN:
                    self.assertIn('Self="%s"' % style, written_styles)
                    self.assertIn('Self="%s"' % cell, written_styles)
                schemas = package_schemas()
                if schemas is not None:
                    self.assertEqual(jing_errors(schemas, archive, os.path.join(folder, "jing")),
                                     {})

    def test_cell_style_priorities_survive_a_round_trip(self):
        """Each cell keeps its own style priority; a cell that gives none
        writes 0."""
        parts = plain_package_parts()
        if parts is None:
            self.skipTest("no ardix program or no shared sample documents")
        tables = (table_xml("uf0", "TableStyle/$ID/[Basic Table]", "CellStyle/$ID/[None]",
                            ("2", None)) +
                  table_xml("uf1", "TableStyle/$ID/[Basic Table]", "CellStyle/$ID/[None]",
                            ("-1", "7")))
        self.assertTrue(with_tables(parts, tables))
        with tempfile.TemporaryDirectory() as folder:
            package = convert_parts(self, parts, folder)
            with zipfile.ZipFile(package) as archive:
                written = written_stories(archive)
                self.assertEqual(re.findall(r'<Cell [^>]*AppliedCellStylePriority="([^"]*)"',
                                            written), ["2", "0", "-1", "7"])
                schemas = package_schemas()
                if schemas is not None:
                    self.assertEqual(jing_errors(schemas, archive, os.path.join(folder, "jing")),
                                     {})

    def test_merged_cells_survive_a_round_trip(self):
        """A package leaves out the cells a merged cell covers; the others
        keep their places and the merged cells their spans."""
        parts = plain_package_parts()
        if parts is None:
            self.skipTest("no ardix program or no shared sample documents")

        def cell(name, spans, text):
            return ('<Cell Self="uf0i%s" Name="%s" RowSpan="%d" ColumnSpan="%d" '
                    'AppliedCellStyle="CellStyle/$ID/[None]" AppliedCellStylePriority="0">'
                    '<ParagraphStyleRange '
                    'AppliedParagraphStyle="ParagraphStyle/$ID/NormalParagraphStyle">'
                    '<CharacterStyleRange '
                    'AppliedCharacterStyle="CharacterStyle/$ID/[No character style]">'
                    '<Content>%s</Content></CharacterStyleRange></ParagraphStyleRange></Cell>'
                    % (name.replace(":", ""), name, spans[0], spans[1], text))
        # Three columns, three rows: "wide" spans the first row's first two
        # columns, "tall" the last two rows of the first column.
        cells = [("0:0", (1, 2), "wide"), ("2:0", (1, 1), "c"), ("0:1", (2, 1), "tall"),
                 ("1:1", (1, 1), "e"), ("2:1", (1, 1), "f"), ("1:2", (1, 1), "h"),
                 ("2:2", (1, 1), "i")]
        table = ('<Table Self="uf0" HeaderRowCount="0" FooterRowCount="0" BodyRowCount="3" '
                 'ColumnCount="3" AppliedTableStyle="TableStyle/$ID/[Basic Table]" '
                 'TableDirection="LeftToRightDirection">' +
                 "".join('<Row Self="uf0Row%d" Name="%d" SingleRowHeight="20" />' % (n, n)
                         for n in range(3)) +
                 "".join('<Column Self="uf0Column%d" Name="%d" SingleColumnWidth="60" />'
                         % (n, n) for n in range(3)) +
                 "".join(cell(*entry) for entry in cells) + "</Table>")
        self.assertTrue(with_tables(parts, table))
        with tempfile.TemporaryDirectory() as folder:
            package = convert_parts(self, parts, folder)
            with zipfile.ZipFile(package) as archive:
                written = written_stories(archive)
                found = re.findall(r'<Cell [^>]*Name="([^"]*)" RowSpan="(\d+)" '
                                   r'ColumnSpan="(\d+)"[^>]*>\s*(?:<[^>]*>\s*)*?'
                                   r'<Content>([^<]*)</Content>', written)
                self.assertEqual(found, [(name, str(spans[0]), str(spans[1]), text)
                                         for name, spans, text in cells])
                schemas = package_schemas()
                if schemas is not None:
                    self.assertEqual(jing_errors(schemas, archive, os.path.join(folder, "jing")),
                                     {})

if __name__ == "__main__":
    if shutil.which("mutool") is None:
        print("mutool is not installed: skipped")
        sys.exit(77)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        ARDIX = sys.argv.pop(1)
    unittest.main()
