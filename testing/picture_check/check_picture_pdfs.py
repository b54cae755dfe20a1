#!/usr/bin/python3
"""Converts the PDFs make_picture_pdfs.py writes and checks that the pages
drawn through the page views (dsconvert) show what pdftoppm shows, and that
the packages (dsmodel --to-idml) hold what layout programs need to draw it:

  inline-images      every inline image is drawn: the page exported as PDF
                     holds as many images as the source (pdfimages), and
                     the page differs little from the source's;
  image-orientation  mirrored, turned and slanted images land where the
                     source draws them, the right way round;
  bilevel-images     an opaque 1-bit image keeps its white (its frame is
                     filled with Paper in the package) and a stencil mask
                     paints its fill colour (the picture's FillColor);
  crop-box           every page is drawn, and is in the package, at its
                     CropBox when it has no TrimBox;
  clip-text          text used as a clip stays visible and takes the paint
                     it clips, instead of a box covering it;
  transparency       a transparency group's opacity and blend mode apply to
                     the group as a whole (a Group in the package);
  axial-shadings     axial shadings run along their axes with their end
                     colours;
  rotated-pages      pages with a /Rotate of 0, 90, 180, 270, -90 and 450
                     are drawn turned as viewers show them, with their text,
                     path and image in place, and the package's pages have
                     the turned size and its stories every page's text;
  flipped-text       text under mirroring text matrices is drawn mirrored,
                     where the source draws it, and its frames in the
                     package are mirrored (a negative determinant);
  embedded-ascent    the first baseline of text in an embedded program
                     stands where the source's does, whatever Ascent the
                     font descriptor gives (skipped without the program);
  stand-in-space     lines whose spaces their embedded subset lacks stand
                     where the source sets them, not lowered by the taller
                     face that draws the spaces (skipped without fontTools);
  filtered-jpx       JPEG 2000 images whose data Flate or ASCIIHex packs
                     first are drawn in their colours (skipped where PIL
                     writes no JPEG 2000);
  ruled-table        a table rebuilt from ruling lines is drawn where the
                     source draws it, each row as high as the source's: the
                     rows of its horizontal rules are the source's.

    check_picture_pdfs.py DSCONVERT DSMODEL

Exits with 77 when poppler-utils, numpy or PIL is missing.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
try:
    import picture_cells
    from PIL import Image
except ImportError as error:  # numpy or PIL missing
    picture_cells = None
    MISSING = str(error)

# The highest mean cell difference (0 to 255) each page may show against
# the source. pdftoppm smooths the small 1-bit images more than the page
# views do, which the first two allow for.
CEILINGS = {"inline-images.pdf": 12, "image-orientation.pdf": 4, "bilevel-images.pdf": 6,
            "crop-box.pdf": 3, "clip-text.pdf": 6, "transparency.pdf": 3,
            "axial-shadings.pdf": 1, "rotated-pages.pdf": 2, "flipped-text.pdf": 3,
            "embedded-ascent.pdf": 1, "stand-in-space.pdf": 1,
            "filtered-jpx.pdf": 1,
            "ruled-table.pdf": 5}


def drawn_pages(dsconvert, pdf, folder):
    """Page number to the path of the page drawn through the page views."""
    run = subprocess.run([dsconvert, pdf, "--type", "png", "--out", folder, "--resolution", "72"],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                         check=False)
    pages = {}
    for line in run.stdout.splitlines():
        match = re.search(r"(\d+)\.png$", line)
        if match:
            pages[int(match.group(1))] = line
    return pages


def source_pages(pdf, folder):
    subprocess.run(["pdftoppm", "-q", "-cropbox", "-r", "72", "-png", pdf,
                    os.path.join(folder, "source")], check=False)
    pages = {}
    for name in os.listdir(folder):
        match = re.match(r"source-0*(\d+)\.png$", name)
        if match:
            pages[int(match.group(1))] = os.path.join(folder, name)
    return pages


def package_spreads(dsmodel, pdf, folder, part="Spreads/"):
    """The text of the package's spreads (or other parts), joined; "" when
    none was written."""
    out = os.path.join(folder, "package")
    if not os.path.isdir(out):
        subprocess.run([dsmodel, pdf, "--to-idml", out], stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, check=False)
    packages = [os.path.join(out, name) for name in os.listdir(out)
                if name.endswith(".idml")] if os.path.isdir(out) else []
    if len(packages) != 1:
        return ""
    with zipfile.ZipFile(packages[0]) as archive:
        return "".join(archive.read(name).decode("utf-8") for name in sorted(archive.namelist())
                       if name.startswith(part))


def pixel(path, x, y):
    with Image.open(path) as image:
        return image.convert("RGB").getpixel((x, y))


def near(colour, target, tolerance=40):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, target))


def image_count(pdf):
    listed = subprocess.run(["pdfimages", "-list", pdf], stdout=subprocess.PIPE, text=True,
                            stderr=subprocess.DEVNULL, check=False).stdout.splitlines()
    return max(0, len(listed) - 2)


def check_inline_images(pdf, drawn, dsconvert, folder, failures):
    exported = os.path.join(folder, "exported")
    os.mkdir(exported)
    subprocess.run([dsconvert, pdf, "--type", "pdf", "--out", exported],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False)
    files = [os.path.join(exported, name) for name in os.listdir(exported)
             if name.endswith(".pdf")]
    source, ours = image_count(pdf), image_count(files[0]) if files else 0
    print(f"inline-images.pdf: {source} inline images, {ours} drawn")
    if source == 0 or ours != source:
        failures.append(f"inline-images.pdf: {ours} of {source} inline images drawn")


def check_bilevel_images(pdf, drawn, spreads, failures):
    page = drawn.get(1)
    if page is None:
        return
    # The middle of each ring: white for the opaque images, the blue page
    # for the stencil masks; on each ring (the third row of samples, each
    # 12.5 points): black or the stencil's red.
    probes = [("opaque image's white", 150, 192, (255, 255, 255)),
              ("inline opaque image's white", 430, 492, (255, 255, 255)),
              ("red stencil's clear middle", 430, 192, (51, 102, 229)),
              ("red stencil's ink", 424, 123, (255, 0, 0)),
              ("black stencil's ink", 144, 423, (0, 0, 0))]
    for name, x, y, colour in probes:
        value = pixel(page, x, y)
        if not near(value, colour):
            failures.append(f"bilevel-images.pdf: {name} at ({x}, {y}) is {value}, not {colour}")
    papers = len(re.findall(r'<Rectangle [^>]*FillColor="Color/Paper"', spreads))
    if papers != 2:
        failures.append(f"bilevel-images.pdf: {papers} frames of opaque 1-bit images filled "
                        "with Paper, not 2")
    if not re.search(r'<Image [^>]*FillColor="Color/Red"', spreads):
        failures.append("bilevel-images.pdf: the red stencil's picture is not coloured Red")


def check_crop_box(pdf, drawn, spreads, failures):
    for number in range(1, 5):
        page = drawn.get(number)
        if page is None:
            failures.append(f"crop-box.pdf: page {number} not drawn")
            continue
        with Image.open(page) as image:
            if image.size != (396, 594):
                failures.append(f"crop-box.pdf: page {number} drawn {image.size}, not (396, 594)")
    bounds = re.findall(r'<Page [^>]*GeometricBounds="([^"]*)"', spreads)
    if bounds != ["0 0 594 396"] * 4:
        failures.append(f"crop-box.pdf: the package's pages are {bounds}")


def check_clip_text(pdf, drawn, spreads, failures):
    page = drawn.get(1)
    if page is None:
        return
    # Inside a letter of each line, and beside the lines (the page's white).
    probes = [("C of CLIPPED", 57, 120, (0, 153, 0)),
              ("beside CLIPPED", 400, 122, (255, 255, 255)),
              ("beside SHADED", 400, 272, (255, 255, 255)),
              ("beside FILLED", 400, 422, (255, 255, 255))]
    for name, x, y, colour in probes:
        value = pixel(page, x, y)
        if not near(value, colour, 60):
            failures.append(f"clip-text.pdf: {name} at ({x}, {y}) is {value}, not {colour}")
    # The package holds the text and no box painted over it.
    boxes = re.findall(r'<(?:Rectangle|Polygon|Oval) [^>]*FillColor="(?!Swatch/None)[^"]*"',
                       spreads)
    if boxes or "<TextFrame " not in spreads:
        failures.append(f"clip-text.pdf: the package has {len(boxes)} filled boxes and "
                        f"{spreads.count('<TextFrame ')} text frames")


def check_transparency(pdf, drawn, spreads, failures):
    page = drawn.get(1)
    if page is None:
        return
    # Where a group's two discs overlap, the blue one alone: at half its
    # strength in the translucent group, whole in the multiplied one (the
    # discs are not multiplied with each other); the multiplied rectangles,
    # cyan and pink, give a dark blue.
    probes = [("the translucent group's overlap", 190, 142, (127, 127, 255)),
              ("the multiplied group's overlap", 440, 142, (0, 0, 255)),
              ("the multiplied rectangles' overlap", 300, 540, (0, 35, 138))]
    for name, x, y, colour in probes:
        value = pixel(page, x, y)
        if not near(value, colour, 30):
            failures.append(f"transparency.pdf: {name} at ({x}, {y}) is {value}, not {colour}")
    groups = re.findall(r"<Group .*?</Group>", spreads, re.S)
    if len(groups) != 2 or 'Opacity="50"' not in groups[0] or \
            'BlendMode="Multiply"' not in groups[1]:
        failures.append(f"transparency.pdf: the package has {len(groups)} groups, not one at "
                        "50 % and one multiplied")


def check_rotated_pages(spreads, stories, failures):
    # make_picture_pdfs.py's rotations: 0, 90, 180, 270, -90 and 450.
    turned = ["0 0 792 612", "0 0 612 792", "0 0 792 612", "0 0 612 792", "0 0 612 792",
              "0 0 612 792"]
    bounds = re.findall(r'<Page [^>]*GeometricBounds="([^"]*)"', spreads)
    if bounds != turned:
        failures.append(f"rotated-pages.pdf: the package's pages are {bounds}, not {turned}")
    text = " ".join(re.findall(r"<Content>([^<]*)</Content>", stories))
    for phrase in ("Turned pages keep", "their text", "keep their leading,",
                   "A line near the foot of the page"):
        if text.count(phrase) != len(turned):
            failures.append(f"rotated-pages.pdf: the stories hold \"{phrase}\" "
                            f"{text.count(phrase)} times, not {len(turned)}")


def check_filtered_jpx(drawn, failures):
    page = drawn.get(1)
    if page is None:
        return
    for name, x, y, colour in (("the Flate-packed image", 160, 192, (220, 30, 30)),
                               ("the ASCIIHex-packed image", 440, 192, (30, 30, 220))):
        value = pixel(page, x, y)
        if not near(value, colour):
            failures.append(f"filtered-jpx.pdf: {name} at ({x}, {y}) is {value}, not {colour}")


def rule_rows(path):
    """The pixel rows drawn dark across most of the page's width between
    x 60 and 540 (the ruled table's horizontal rules), one per rule."""
    with Image.open(path) as image:
        grey = image.convert("L")
        width, height = grey.size
        rows = []
        for y in range(height):
            dark = sum(1 for x in range(70, min(530, width), 4) if grey.getpixel((x, y)) < 128)
            if dark > 0.8 * len(range(70, min(530, width), 4)) and (not rows or y > rows[-1] + 1):
                rows.append(y)
        return rows


def check_ruled_table(drawn, source, stories, failures):
    if drawn.get(1) is None or source.get(1) is None:
        return
    ours, theirs = rule_rows(drawn[1]), rule_rows(source[1])
    # Within two pixels: the table's outer rules are drawn inside its edge,
    # half their weight from where the source centres them.
    if len(ours) != len(theirs) or any(abs(a - b) > 2 for a, b in zip(ours, theirs)):
        failures.append(f"ruled-table.pdf: the rules are drawn at rows {ours}, the source's at "
                        f"{theirs}")
    if "<Table " not in stories:
        failures.append("ruled-table.pdf: the package holds no table")


def check_flipped_text(spreads, failures):
    # make_picture_pdfs.py's lines: four mirrored, then one upright.
    signs = []
    for transform in re.findall(r'<TextFrame [^>]*ItemTransform="([^"]*)"', spreads):
        a, b, c, d = (float(value) for value in transform.split()[:4])
        signs.append("mirrored" if a * d - b * c < 0 else "upright")
    if signs != ["mirrored"] * 4 + ["upright"]:
        failures.append(f"flipped-text.pdf: the package's text frames are {signs}")


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    dsconvert, dsmodel = sys.argv[1:]
    if picture_cells is None:
        print(f"skipped: {MISSING} (python3-numpy, python3-pil)")
        return SKIP
    for tool in ("pdftoppm", "pdfimages"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} (poppler-utils) is not installed")
            return SKIP
    failures = []
    with tempfile.TemporaryDirectory(prefix="picture-pdfs-") as folder:
        made = os.path.join(folder, "made")
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "make_picture_pdfs.py"), made],
                       check=True)
        for name, ceiling in CEILINGS.items():
            pdf = os.path.join(made, name)
            if not os.path.isfile(pdf):
                print(f"{name}: skipped, not made (a font program it embeds, or fontTools, is "
                      "missing)")
                continue
            work = os.path.join(folder, name[:-4])
            os.makedirs(os.path.join(work, "drawn"))
            drawn = drawn_pages(dsconvert, pdf, os.path.join(work, "drawn"))
            source = source_pages(pdf, work)
            if not drawn or set(drawn) != set(source):
                failures.append(f"{name}: pages drawn {sorted(drawn)}, source {sorted(source)}")
            for number in sorted(set(drawn) & set(source)):
                figures = picture_cells.compare(picture_cells.load_grey(source[number]),
                                                picture_cells.load_grey(drawn[number]))
                print(f"{name} page {number}: diff {figures.diff:.2f}")
                if figures.diff > ceiling:
                    failures.append(f"{name} page {number}: diff {figures.diff:.2f} is over "
                                    f"{ceiling}")
            if name == "inline-images.pdf":
                check_inline_images(pdf, drawn, dsconvert, work, failures)
            elif name == "bilevel-images.pdf":
                check_bilevel_images(pdf, drawn, package_spreads(dsmodel, pdf, work), failures)
            elif name == "crop-box.pdf":
                check_crop_box(pdf, drawn, package_spreads(dsmodel, pdf, work), failures)
            elif name == "clip-text.pdf":
                check_clip_text(pdf, drawn, package_spreads(dsmodel, pdf, work), failures)
            elif name == "transparency.pdf":
                check_transparency(pdf, drawn, package_spreads(dsmodel, pdf, work), failures)
            elif name == "rotated-pages.pdf":
                check_rotated_pages(package_spreads(dsmodel, pdf, work),
                                    package_spreads(dsmodel, pdf, work, "Stories/"), failures)
            elif name == "ruled-table.pdf":
                check_ruled_table(drawn, source,
                                  package_spreads(dsmodel, pdf, work, "Stories/"), failures)
            elif name == "filtered-jpx.pdf":
                check_filtered_jpx(drawn, failures)
            elif name == "flipped-text.pdf":
                check_flipped_text(package_spreads(dsmodel, pdf, work), failures)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
