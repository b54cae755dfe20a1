#!/usr/bin/python3
"""Writes PDFs of scripts other than Latin with cairo and Pango.

    make_script_pdfs.py FOLDER

writes into FOLDER:

  hebrew-table.pdf       a ruled table with Hebrew labels and numbers, set
                         right to left;
  latin-table.pdf        the same table in English, its columns in the same
                         places, set left to right;
  hebrew-layout-table.pdf the Hebrew table as a layout program writes it
                         (Creator Adobe InDesign, each rule its own path),
                         which the conversion rebuilds as a table;
  arabic-paragraph.pdf   an Arabic heading and paragraph, partly with vowel
                         marks (combining marks above and below letters);
  vertical-japanese.pdf  a Japanese page set in vertical columns read from
                         right to left, with a title and headings;
  greek-paragraph.pdf    a Greek heading and paragraph with a few Latin
                         words, whose letters o, A, E ... the font draws
                         as it draws their Greek twins.

The fonts are the installed ones fontconfig picks for each script (DejaVu
Sans for Hebrew, Arabic and Greek, a CJK font for Japanese). Exits with 77 when
Pango's introspection data or a font for one of the scripts is missing.
"""

import os
import subprocess
import sys

SKIP = 77

HEBREW_ROWS = [
    ("מוצר", "כמות", "מחיר", "הערות"),
    ("תפוחים", "12", "4.50", "טריים מהשוק"),
    ("לחם מלא", "3", "9.90", "אפייה יומית"),
    ("חלב", "2", "6.20", "שלושה אחוזים"),
    ("גבינה צהובה", "1", "24.00", "פרוסה דקה"),
    ("ביצים", "30", "18.40", "גודל בינוני"),
    ("סך הכול", "48", "63.00", "כולל מעמ"),
]

LATIN_ROWS = [
    ("Product", "Quantity", "Price", "Notes"),
    ("Apples", "12", "4.50", "fresh from market"),
    ("Bread", "3", "9.90", "baked daily"),
    ("Milk", "2", "6.20", "three percent"),
    ("Cheese", "1", "24.00", "thin slices"),
    ("Eggs", "30", "18.40", "medium size"),
    ("Total", "48", "63.00", "with tax"),
]

ARABIC_TITLE = "مَقَالَةٌ قَصِيرَةٌ عَنِ الكِتَابَةِ"
ARABIC_PARAGRAPH = (
    "بِسْمِ اللَّهِ الرَّحْمَنِ الرَّحِيمِ. الكِتَابَةُ العَرَبِيَّةُ تُكْتَبُ مِنَ اليَمِينِ إِلَى اليَسَارِ، "
    "وَتَتَّصِلُ حُرُوفُهَا فِي الكَلِمَةِ الوَاحِدَةِ. يتعلم الطلاب في المدارس قواعد اللغة "
    "ويقرؤون النصوص القديمة والحديثة، ويكتبون المقالات عن حياتهم اليومية وعن المدن التي "
    "يزورونها في العطلة. وفي سنة 2024 صدر أكثر من 150 كتابا جديدا في هذه المكتبة الصغيرة."
)

GREEK_TITLE = "Μια σύντομη ιστορία του αλφαβήτου"
GREEK_PARAGRAPH = (
    "Το ελληνικό αλφάβητο γράφεται από τα αριστερά προς τα δεξιά και έχει είκοσι τέσσερα "
    "γράμματα. Οι μαθητές διαβάζουν κείμενα του Ομήρου και του Πλάτωνα, γράφουν εκθέσεις "
    "για την καθημερινή τους ζωή και για τις πόλεις που επισκέπτονται το καλοκαίρι. "
    "Στο Unicode τα γράμματα έχουν δικό τους τμήμα, και ένα αρχείο PDF τα κρατά όπως "
    "κάθε άλλη γραφή. Το 2024 η βιβλιοθήκη απέκτησε πάνω από 150 νέα βιβλία."
)

JAPANESE_TITLE = "縦書きの見本"
JAPANESE_COLUMNS = [
    "第一章　春の訪れ",
    "山の雪がとけて川の水がふえました。",
    "村の人々は畑に出て種をまきます。",
    "子どもたちは野原で花をつみました。",
    "第二章　夏の祭り",
    "夜になると通りに提灯がともります。",
    "太鼓の音が遠くまでひびきました。",
    "みんなで踊りながら夏を楽しみます。",
    "星空の下で花火があがりました。",
]


def need_pango():
    try:
        import gi
        gi.require_version("Pango", "1.0")
        gi.require_version("PangoCairo", "1.0")
        from gi.repository import Pango, PangoCairo  # noqa: F401
        import cairo  # noqa: F401
    except (ImportError, ValueError) as error:
        print(f"skipped: Pango or cairo for Python is missing ({error})")
        sys.exit(SKIP)


def need_font(language):
    result = subprocess.run(["fc-list", f":lang={language}", "family"], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=False)
    if not result.stdout.strip():
        print(f"skipped: no installed font covers the language {language}")
        sys.exit(SKIP)


def layout(context, text, family, size, width=None, alignment=None, rtl=False):
    from gi.repository import Pango, PangoCairo
    result = PangoCairo.create_layout(context)
    result.set_font_description(Pango.FontDescription(f"{family} {size}"))
    if width is not None:
        result.set_width(int(width * Pango.SCALE))
        result.set_wrap(Pango.WrapMode.WORD)
    if alignment is not None:
        result.set_alignment(alignment)
    result.set_auto_dir(True)
    if rtl:
        result.get_context().set_base_dir(Pango.Direction.RTL)
    result.set_text(text, -1)
    return result


def hebrew_table(path, rows=HEBREW_ROWS, rtl=True, creator=None):
    """CREATOR names a layout program: the rules are then drawn one path
    each, as such programs write them."""
    import cairo
    from gi.repository import Pango, PangoCairo
    surface = cairo.PDFSurface(path, 420, 300)
    if creator:
        surface.set_metadata(cairo.PDF_METADATA_CREATOR, creator)
    context = cairo.Context(surface)
    widths = [110, 50, 60, 120]
    left, top, height = 40, 40, 28
    # Columns run from right to left, as the table is read.
    edges = [left + sum(widths)]
    for width in widths:
        edges.append(edges[-1] - width)
    context.set_line_width(0.8)
    for row in range(len(rows) + 1):
        context.move_to(left, top + row * height)
        context.line_to(left + sum(widths), top + row * height)
        if creator:
            context.stroke()
    for edge in edges:
        context.move_to(edge, top)
        context.line_to(edge, top + len(rows) * height)
        if creator:
            context.stroke()
    context.stroke()
    for row, cells in enumerate(rows):
        for column, text in enumerate(cells):
            size = 11 if row else 12
            family = "DejaVu Sans Bold" if row == 0 else "DejaVu Sans"
            alignment = Pango.Alignment.RIGHT if rtl else Pango.Alignment.LEFT
            cell = layout(context, text, family, size, width=widths[column] - 10,
                          alignment=alignment, rtl=rtl)
            context.move_to(edges[column + 1] + 5, top + row * height + 7)
            PangoCairo.show_layout(context, cell)
    surface.finish()


def arabic_paragraph(path):
    import cairo
    from gi.repository import Pango, PangoCairo
    surface = cairo.PDFSurface(path, 420, 320)
    context = cairo.Context(surface)
    title = layout(context, ARABIC_TITLE, "DejaVu Sans Bold", 16, width=340,
                   alignment=Pango.Alignment.RIGHT, rtl=True)
    context.move_to(40, 40)
    PangoCairo.show_layout(context, title)
    body = layout(context, ARABIC_PARAGRAPH, "DejaVu Sans", 12, width=340,
                  alignment=Pango.Alignment.RIGHT, rtl=True)
    body.set_spacing(int(4 * Pango.SCALE))
    context.move_to(40, 80)
    PangoCairo.show_layout(context, body)
    surface.finish()


def greek_paragraph(path):
    import cairo
    from gi.repository import PangoCairo
    surface = cairo.PDFSurface(path, 420, 320)
    context = cairo.Context(surface)
    title = layout(context, GREEK_TITLE, "DejaVu Sans Bold", 16, width=340)
    context.move_to(40, 40)
    PangoCairo.show_layout(context, title)
    body = layout(context, GREEK_PARAGRAPH, "DejaVu Sans", 12, width=340)
    context.move_to(40, 80)
    PangoCairo.show_layout(context, body)
    surface.finish()


def vertical_japanese(path):
    import math
    import cairo
    from gi.repository import Pango, PangoCairo
    surface = cairo.PDFSurface(path, 420, 420)
    context = cairo.Context(surface)

    def column(text, x, top, size, family):
        context.save()
        context.translate(x, top)
        context.rotate(math.pi / 2)
        pango_context = PangoCairo.create_context(context)
        pango_context.set_base_gravity(Pango.Gravity.EAST)
        pango_context.set_gravity_hint(Pango.GravityHint.STRONG)
        item = Pango.Layout.new(pango_context)
        item.set_font_description(Pango.FontDescription(f"{family} {size}"))
        item.set_text(text, -1)
        PangoCairo.update_layout(context, item)
        # The column's line runs down the page; its ink lies left of x.
        context.move_to(0, -item.get_pixel_extents()[1].height)
        PangoCairo.show_layout(context, item)
        context.restore()

    family = "Noto Sans CJK JP,WenQuanYi Micro Hei,Sans"
    column(JAPANESE_TITLE, 390, 30, 18, family + " Bold")
    x = 350
    for text in JAPANESE_COLUMNS:
        column(text, x, 40, 13, family)
        x -= 34
    surface.finish()


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    need_pango()
    for language in ("he", "ar", "ja", "el"):
        need_font(language)
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    hebrew_table(os.path.join(folder, "hebrew-table.pdf"))
    hebrew_table(os.path.join(folder, "latin-table.pdf"), LATIN_ROWS, rtl=False)
    hebrew_table(os.path.join(folder, "hebrew-layout-table.pdf"), creator="Adobe InDesign 18.0")
    arabic_paragraph(os.path.join(folder, "arabic-paragraph.pdf"))
    vertical_japanese(os.path.join(folder, "vertical-japanese.pdf"))
    greek_paragraph(os.path.join(folder, "greek-paragraph.pdf"))
    for name in ("hebrew-table.pdf", "latin-table.pdf", "hebrew-layout-table.pdf",
                 "arabic-paragraph.pdf", "vertical-japanese.pdf", "greek-paragraph.pdf"):
        print(os.path.join(folder, name))
    return 0


if __name__ == "__main__":
    sys.exit(main())
