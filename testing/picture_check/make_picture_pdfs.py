#!/usr/bin/python3
"""Writes small PDFs of what the page views must draw as the source does.

    make_picture_pdfs.py FOLDER

writes into FOLDER:

  inline-images.pdf    a page of text set as 1-bit inline images (BI ... ID
                       ... EI) on a page whose content is drawn upside down
                       in a y-down space, as many producers write it, so
                       that every image's own matrix flips it;
  image-orientation.pdf one image, as an XObject and inline, under mirrored,
                       turned and slanted matrices, its corners in four
                       colours;
  bilevel-images.pdf   on a blue page, an opaque 1-bit DeviceGray image (an
                       XObject and inline), a stencil mask painted red and one
                       painted black;
  crop-box.pdf         four pages: the first two have a MediaBox of 612 x 792
                       and a CropBox of 396 x 594, the last two a MediaBox of
                       the CropBox's size;
  clip-text.pdf        text in render modes 7 and 4 clipping a rectangle, a
                       shading and a later fill, and plain text after them;
  transparency.pdf     two overlapping discs in a transparency group at 50 %
                       opacity, two in a group multiplied over the page, and
                       a rectangle multiplied over another;
  axial-shadings.pdf   axial shadings along each direction, flipped and
                       turned by the CTM;
  rotated-pages.pdf    six pages, each the same text (lines placed by Td and
                       by T*), path and image on a page of 612 x 792 with a
                       /Rotate of 0, 90, 180, 270, -90 and 450 (the last two
                       as 270 and 90);
  flipped-text.pdf     text under mirroring text matrices: flipped
                       vertically (1 0 0 -1), a quarter turn mirrored either
                       way (0 1 1 0, 0 -1 -1 0) and a mirrored turn of 30
                       degrees, beside an upright line;
  embedded-ascent.pdf  lines in an embedded TrueType program (DejaVu Sans
                       Mono under a name no installed font has, when the
                       program is installed) whose font descriptor gives an
                       Ascent far above the program's own, as producers that
                       write the bounding box's top there do;
  stand-in-space.pdf   lines in an embedded subset of that program without a
                       space glyph and with a low ascent (made with
                       fontTools, when installed), so that the spaces are
                       drawn in another face of a taller ascent;
  filtered-jpx.pdf     JPEG 2000 images (made with PIL, when it writes them)
                       whose data another filter packs first: Flate, and
                       ASCIIHex, before /JPXDecode;
  ruled-table.pdf      a table of four columns and six rows of 28 points
                       drawn with ruling lines and text, as a layout
                       program (its Creator) writes one.

Each is made of plain PDF objects written here, so that no library stands
between the test and the file.
"""

import math
import os
import random
import sys
import zlib


def write_pdf(path, pages, objects=None, info=None):
    """pages: (content bytes, resources text, page box entries text); info:
    the document information dictionary's text, if any."""
    bodies = {1: b"<< /Type /Catalog /Pages 2 0 R >>"}
    kids = []
    number = 3
    for content, resources, boxes in pages:
        page, stream = number, number + 1
        number += 2
        kids.append(f"{page} 0 R")
        bodies[page] = (f"<< /Type /Page /Parent 2 0 R {boxes} /Resources {resources} "
                        f"/Contents {stream} 0 R >>").encode()
        packed = zlib.compress(content)
        bodies[stream] = (b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) +
                          packed + b"\nendstream")
    bodies[2] = f"<< /Type /Pages /Kids [{' '.join(kids)}] /Count {len(kids)} >>".encode()
    for key, body in (objects or {}).items():
        bodies[key] = body if isinstance(body, bytes) else body.encode()
    if info:
        bodies[max(bodies) + 1] = info.encode()
    out = bytearray(b"%PDF-1.4\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for key in sorted(bodies):
        offsets[key] = len(out)
        out += b"%d 0 obj\n" % key + bodies[key] + b"\nendobj\n"
    size = max(bodies) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for key in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[key]) if key in offsets else b"0000000000 65535 f \n"
    trailer = b"/Info %d 0 R " % max(bodies) if info else b""
    out += b"trailer\n<< /Size %d /Root 1 0 R %s>>\nstartxref\n%d\n%%%%EOF\n" % (size, trailer,
                                                                               xref)
    with open(path, "wb") as file:
        file.write(out)


LETTER = "/MediaBox [0 0 612 792]"
FONT = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >> >>"


def image_stream(width, height, data, kind):
    return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d " % (width, height) + kind +
            b" /Length %d >>\nstream\n" % len(data) + data + b"\nendstream")


def inline_images(folder):
    random.seed(7)
    content = bytearray(b"q 1 0 0 -1 0 792 cm\n")
    for row in range(36):
        x = 36
        while x < 560:
            width, height = random.randint(5, 11), random.randint(8, 12)
            data = bytes(random.randint(0, 255) for _ in range((width + 7) // 8 * height))
            content += (b"q %d 0 0 %d %d %d cm BI /W %d /H %d /BPC 1 /CS /G ID " %
                        (width, height, x, 48 + row * 19, width, height) + data + b" EI Q\n")
            x += width + 2
    content += b"Q\n"
    write_pdf(os.path.join(folder, "inline-images.pdf"), [(bytes(content), "<< >>", LETTER)])


def corner_image():
    """4 x 4 RGB samples: red, green, blue and yellow corners on grey."""
    corners = {(0, 0): (255, 0, 0), (3, 0): (0, 200, 0), (0, 3): (0, 0, 255),
               (3, 3): (255, 220, 0)}
    return b"".join(bytes(corners.get((x, y), (128, 128, 128))) for y in range(4) for x in range(4))


def turned(degrees, sx=80, sy=80):
    radians = math.radians(degrees)
    return (sx * math.cos(radians), sx * math.sin(radians), -sy * math.sin(radians),
            sy * math.cos(radians))


def image_orientation(folder):
    data = corner_image()
    matrices = [(80, 0, 0, 80), (80, 0, 0, -80), (-80, 0, 0, 80), (-80, 0, 0, -80),
                turned(90), turned(-90), turned(30), turned(150),
                (0, 80, 80, 0), (0, -80, -80, 0), (80, 0, 30, 80), (80, 0, 0, -40),
                turned(30, 80, -80), turned(-120, 60, -80), (-60, 0, 20, -80), (0, 80, -80, 0)]
    content = bytearray()
    for index, (a, b, c, d) in enumerate(matrices):
        cx, cy = 90 + (index % 4) * 140, 700 - (index // 4) * 170
        content += b"q %f %f %f %f %f %f cm /Im1 Do Q\n" % (
            a, b, c, d, cx - (a + c) / 2, cy - (b + d) / 2)
        content += b"q %f %f %f %f %f %f cm BI /W 4 /H 4 /BPC 8 /CS /RGB ID " % (
            a / 2, b / 2, c / 2, d / 2, cx - (a + c) / 4, cy - (b + d) / 4 - 60) + data + b" EI Q\n"
    image = image_stream(4, 4, data, b"/BitsPerComponent 8 /ColorSpace /DeviceRGB")
    write_pdf(os.path.join(folder, "image-orientation.pdf"),
              [(bytes(content), "<< /XObject << /Im1 10 0 R >> >>", LETTER)], {10: image})


def ring():
    """16 x 16 1-bit samples, 0 on a ring and 1 elsewhere."""
    rows = []
    for y in range(16):
        bits = 0
        for x in range(16):
            bits = (bits << 1) | (0 if 4 < math.hypot(x - 7.5, y - 7.5) < 7 else 1)
        rows.append(bits.to_bytes(2, "big"))
    return b"".join(rows)


def bilevel_images(folder):
    data = ring()
    gray = image_stream(16, 16, data, b"/BitsPerComponent 1 /ColorSpace /DeviceGray")
    mask = image_stream(16, 16, data, b"/ImageMask true")
    content = (b"0.2 0.4 0.9 rg 0 0 612 792 re f\n"
               b"q 200 0 0 200 50 500 cm /G Do Q\n"
               b"1 0 0 rg q 200 0 0 200 330 500 cm /M Do Q\n"
               b"0 g q 200 0 0 200 50 200 cm /M Do Q\n"
               b"q 200 0 0 200 330 200 cm BI /W 16 /H 16 /BPC 1 /CS /G ID " + data + b" EI Q\n")
    write_pdf(os.path.join(folder, "bilevel-images.pdf"),
              [(content, "<< /XObject << /G 10 0 R /M 11 0 R >> >>", LETTER)],
              {10: gray, 11: mask})


def crop_box(folder):
    pages = []
    resources = "<< %s >>" % FONT
    for number in range(1, 5):
        content = (b"0 0 1 rg 0 0 612 792 re f 1 0.8 0.8 rg 108 99 396 594 re f "
                   b"0 g 130 120 100 60 re f BT /F1 30 Tf 150 400 Td (Page %d) Tj ET" % number)
        boxes = ("/MediaBox [0 0 612 792] /CropBox [108 99 504 693]" if number <= 2 else
                 "/MediaBox [108 99 504 693]")
        pages.append((content, resources, boxes))
    write_pdf(os.path.join(folder, "crop-box.pdf"), pages)


def axial(coords, c0, c1):
    return ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [%s] /Extend [true true] "
            "/Function << /FunctionType 2 /Domain [0 1] /C0 [%s] /C1 [%s] /N 1 >> >>" %
            (" ".join(str(v) for v in coords), c0, c1))


def clip_text(folder):
    resources = ("<< %s /Shading << /Sh1 %s >> >>" %
                 (FONT, axial((50, 0, 550, 0), "1 0 0", "0 0 1")))
    content = (b"q BT 7 Tr /F1 60 Tf 50 650 Td (CLIPPED) Tj ET 0 0.6 0 rg 0 0 612 792 re f Q\n"
               b"q BT 7 Tr /F1 60 Tf 50 500 Td (SHADED) Tj ET /Sh1 sh Q\n"
               b"q BT 4 Tr 0 0 1 rg /F1 60 Tf 50 350 Td (FILLED) Tj ET "
               b"1 0.5 0 rg 0 0 612 792 re f Q\n"
               b"0 g BT /F1 24 Tf 50 200 Td (Plain text after) Tj ET\n")
    write_pdf(os.path.join(folder, "clip-text.pdf"), [(content, resources, LETTER)])


def disc(cx, cy, r):
    k = 0.5523 * r
    return (b"%f %f m %f %f %f %f %f %f c %f %f %f %f %f %f c %f %f %f %f %f %f c "
            b"%f %f %f %f %f %f c h" % (
                cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r,
                cx - k, cy + r, cx - r, cy + k, cx - r, cy,
                cx - r, cy - k, cx - k, cy - r, cx, cy - r,
                cx + k, cy - r, cx + r, cy - k, cx + r, cy))


def transparency(folder):
    def group(x):
        body = (b"q 1 0 0 rg " + disc(x, 650, 60) + b" f 0 0 1 rg " + disc(x + 80, 650, 60) +
                b" f Q")
        return (b"<< /Type /XObject /Subtype /Form /BBox [0 0 612 792] "
                b"/Group << /S /Transparency /I true /K false >> /Length %d >>\nstream\n" %
                len(body) + body + b"\nendstream")
    content = (b"0.9 0.9 0.2 rg 50 420 500 60 re f\n"
               b"q /Half gs /Fm1 Do Q\n"
               b"q /Multiply gs /Fm2 Do Q\n"
               b"0 0.7 0.9 rg 100 150 250 200 re f\n"
               b"q /Multiply gs 1 0.2 0.6 rg 250 100 250 200 re f Q\n")
    resources = ("<< /XObject << /Fm1 10 0 R /Fm2 11 0 R >> /ExtGState << /Half << /ca 0.5 "
                 "/CA 0.5 >> /Multiply << /BM /Multiply >> >> >>")
    write_pdf(os.path.join(folder, "transparency.pdf"), [(content, resources, LETTER)],
              {10: group(150), 11: group(400)})


def axial_shadings(folder):
    shadings = {
        "Sh1": axial((60, 0, 260, 0), "1 0 0", "0 0 1"),      # left to right
        "Sh2": axial((0, 760, 0, 560), "0 0.6 0", "1 1 0"),   # top to bottom
        "Sh3": axial((560, 0, 360, 0), "0 0 0", "1 1 1"),     # right to left
        "Sh4": axial((0, 360, 0, 560), "1 0.5 0", "0 0 0.5"),  # bottom to top
        "Sh5": axial((0, 0, 1, 1), "1 0 1", "0 1 1"),          # diagonal, in a unit square
        # Three colours stitched, the middle one at 30 %, and a function
        # run backwards by /Encode.
        "Sh6": ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [60 0 260 0] "
                "/Function << /FunctionType 3 /Domain [0 1] /Bounds [0.3] /Encode [0 1 0 1] "
                "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 1 0] /N 1 >> "
                "<< /FunctionType 2 /Domain [0 1] /C0 [0 1 0] /C1 [0 0 1] /N 1 >>] >> >>"),
        "Sh7": ("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [360 0 560 0] "
                "/Function << /FunctionType 3 /Domain [0 1] /Bounds [] /Encode [1 0] "
                "/Functions [<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0.5 0 0.5] "
                "/N 1 >>] >> >>"),
    }
    content = (b"q 60 560 200 200 re W n /Sh1 sh Q\n"
               b"q 360 560 200 200 re W n /Sh2 sh Q\n"
               b"q 360 360 200 200 re W n /Sh3 sh Q\n"
               b"q 60 360 200 200 re W n /Sh4 sh Q\n"
               b"q 200 0 0 200 60 100 cm 0 0 1 1 re W n /Sh5 sh Q\n"
               b"q -200 0 0 -200 560 300 cm 0 0 1 1 re W n /Sh5 sh Q\n"
               b"q 60 20 200 60 re W n /Sh6 sh Q\n"
               b"q 360 20 200 60 re W n /Sh7 sh Q\n")
    resources = "<< /Shading << %s >> >>" % " ".join(f"/{name} {body}"
                                                       for name, body in shadings.items())
    write_pdf(os.path.join(folder, "axial-shadings.pdf"), [(content, resources, LETTER)])


ROTATIONS = [0, 90, 180, 270, -90, 450]


def rotated_pages(folder):
    content = (b"0.9 0.3 0.1 rg 60 560 180 120 re f\n"
               b"0 0 0.8 RG 6 w 320 580 m 540 720 l 540 580 l S\n"
               b"q 160 0 0 160 360 320 cm /Im1 Do Q\n"
               b"0 g BT /F1 28 Tf 60 480 Td (Turned pages keep) Tj 0 -40 Td (their text) Tj ET\n"
               b"BT /F1 12 Tf 16 TL 60 360 Td (Lines moved down by T*) Tj T* (keep their leading,) Tj "
               b"T* (one below the other) Tj ET\n"
               b"BT /F1 14 Tf 60 120 Td (A line near the foot of the page) Tj ET\n")
    resources = "<< %s /XObject << /Im1 100 0 R >> >>" % FONT
    image = image_stream(4, 4, corner_image(), b"/BitsPerComponent 8 /ColorSpace /DeviceRGB")
    write_pdf(os.path.join(folder, "rotated-pages.pdf"),
              [(content, resources, f"{LETTER} /Rotate {rotation}") for rotation in ROTATIONS],
              {100: image})


def flipped_text(folder):
    content = (b"0 g BT /F1 36 Tf 1 0 0 -1 60 720 Tm (Flipped text) Tj ET\n"
               b"BT /F1 36 Tf 0 1 1 0 400 260 Tm (Mirror turn) Tj ET\n"
               b"BT /F1 36 Tf 0 -1 -1 0 560 700 Tm (Turned back) Tj ET\n"
               b"BT /F1 30 Tf 0.866 0.5 0.5 -0.866 60 420 Tm (Slanting mirror) Tj ET\n"
               b"BT /F1 36 Tf 1 0 0 1 60 120 Tm (Upright) Tj ET\n")
    write_pdf(os.path.join(folder, "flipped-text.pdf"), [(content, "<< %s >>" % FONT, LETTER)])


MONO_PROGRAM = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"


def mono_font_objects(program, ascent):
    """The font, descriptor and program objects (100 to 102) of a TrueType
    program of DejaVu Sans Mono's widths, named so that no installed font
    answers for it."""
    packed = zlib.compress(program)
    return {
        100: ("<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+ProgramMono /FirstChar 32 "
              "/LastChar 126 /Widths [%s] /Encoding /WinAnsiEncoding /FontDescriptor 101 0 R >>" %
              " ".join(["602"] * 95)),
        101: ("<< /Type /FontDescriptor /FontName /ABCDEF+ProgramMono /Flags 32 "
              "/FontBBox [-558 -375 718 %d] /ItalicAngle 0 /Ascent %d /Descent -236 "
              "/CapHeight 729 /StemV 80 /FontFile2 102 0 R >>" % (ascent, ascent)),
        102: (b"<< /Length %d /Length1 %d /Filter /FlateDecode >>\nstream\n" %
              (len(packed), len(program)) + packed + b"\nendstream"),
    }


def embedded_ascent(folder):
    if not os.path.isfile(MONO_PROGRAM):
        return
    with open(MONO_PROGRAM, "rb") as file:
        program = file.read()
    objects = mono_font_objects(program, 1300)
    content = (b"0 g BT /F1 40 Tf 60 700 Td (First baseline) Tj ET\n"
               b"BT /F1 24 Tf 60 400 Td (where the source sets it) Tj ET\n")
    write_pdf(os.path.join(folder, "embedded-ascent.pdf"),
              [(content, "<< /Font << /F1 100 0 R >> >>", LETTER)], objects)


def stand_in_space(folder):
    try:
        import io
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        return
    if not os.path.isfile(MONO_PROGRAM):
        return
    font = TTFont(MONO_PROGRAM)
    options = subset.Options()
    options.notdef_outline = True
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
    subsetter.subset(font)
    # A low ascent of its own: a taller face's space would lower the line.
    font["hhea"].ascent = 1400
    font["OS/2"].sTypoAscender = 1400
    font["OS/2"].usWinAscent = 1400
    out = io.BytesIO()
    font.save(out)
    content = (b"0 g BT /F1 40 Tf 60 700 Td (Spaces drawn) Tj ET\n"
               b"BT /F1 40 Tf 60 400 Td (by another face) Tj ET\n")
    write_pdf(os.path.join(folder, "stand-in-space.pdf"),
              [(content, "<< /Font << /F1 100 0 R >> >>", LETTER)],
              mono_font_objects(out.getvalue(), 684))


def filtered_jpx(folder):
    try:
        import io
        from PIL import Image, features
    except ImportError:
        return
    if not features.check("jpg_2000"):
        return
    def jpx(colour):
        out = io.BytesIO()
        Image.new("RGB", (16, 16), colour).save(out, "JPEG2000")
        return out.getvalue()
    def image(filters, data):
        return (b"<< /Type /XObject /Subtype /Image /Width 16 /Height 16 /Filter [%s] "
                b"/Length %d >>\nstream\n" % (filters, len(data)) + data + b"\nendstream")
    objects = {100: image(b"/FlateDecode /JPXDecode", zlib.compress(jpx((220, 30, 30)))),
               101: image(b"/ASCIIHexDecode /JPXDecode", jpx((30, 30, 220)).hex().encode() + b">")}
    content = b"q 200 0 0 200 60 500 cm /Im1 Do Q q 200 0 0 200 340 500 cm /Im2 Do Q\n"
    write_pdf(os.path.join(folder, "filtered-jpx.pdf"),
              [(content, "<< /XObject << /Im1 100 0 R /Im2 101 0 R >> >>", LETTER)], objects)


TABLE_ROWS = 6
TABLE_TOP = 700
ROW_HEIGHT = 28
TABLE_LEFT = 60
COLUMN_WIDTHS = [140, 90, 90, 160]


def ruled_table(folder):
    right = TABLE_LEFT + sum(COLUMN_WIDTHS)
    bottom = TABLE_TOP - TABLE_ROWS * ROW_HEIGHT
    content = b"0 G 1 w\n"
    for row in range(TABLE_ROWS + 1):
        y = TABLE_TOP - row * ROW_HEIGHT
        content += b"%d %d m %d %d l S\n" % (TABLE_LEFT, y, right, y)
    x = TABLE_LEFT
    for width in [0] + COLUMN_WIDTHS:
        x += width
        content += b"%d %d m %d %d l S\n" % (x, TABLE_TOP, x, bottom)
    content += b"0 g BT /F1 11 Tf\n"
    for row in range(TABLE_ROWS):
        x = TABLE_LEFT
        for column, width in enumerate(COLUMN_WIDTHS):
            text = b"Row %d cell %d" % (row + 1, column + 1)
            content += b"1 0 0 1 %d %d Tm (%s) Tj\n" % (x + 4, TABLE_TOP - row * ROW_HEIGHT - 18,
                                                         text)
            x += width
    content += b"ET\n"
    write_pdf(os.path.join(folder, "ruled-table.pdf"), [(content, "<< %s >>" % FONT, LETTER)],
              info="<< /Creator (Adobe InDesign 18.0) /Producer (Adobe PDF Library 17.0) >>")


MAKERS = [inline_images, image_orientation, bilevel_images, crop_box, clip_text, transparency,
          axial_shadings, rotated_pages, flipped_text, embedded_ascent, stand_in_space,
          filtered_jpx, ruled_table]


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    os.makedirs(sys.argv[1], exist_ok=True)
    for maker in MAKERS:
        maker(sys.argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main())
