#!/usr/bin/python3
"""Compares the drawn pages of every reader other than PDF with a reference.

Each corpus document of the formats below is read as a conversion reads it
and its pages are drawn through the page views (dspagetext, which also
tells how many of each text frame's characters its columns show). The
drawing is compared (picture_cells.py: mean grey difference over cells of
8 x 8 pixels after aligning the page box) with the best reference drawing
this machine can make:

  idml       the PDF its application exported, where the corpus pairs one
             ("pairs with pdf/..." in MANIFEST.tsv), drawn by pdftoppm;
  indd       the drawing of its IDML twin (exported by InDesign) through
             the same page views: the reader of the twin is the reference;
  qxp        qxp2svg (libqxp), drawn by rsvg-convert; it writes the first
             page only;
  pub        pub2xhtml (libmspub), each page's SVG drawn by rsvg-convert,
             its pictures fitted to their frames (pub2xhtml tiles them)
             and its metafiles drawn by libwmf (wmf2gd), which fits what a
             metafile draws to the frame where the page views map its
             window;
  psd, psb   the composite image the file holds (ImageMagick);
  ai         the file's PDF side, drawn by pdftoppm;
  images     the image itself (ImageMagick, EXIF orientation applied).

A raster reference is scaled to the drawn page's size (the image fills its
page); a vector one is drawn at the same resolution. The SVG of qxp2svg and
pub2xhtml sets each paragraph's text as one unbroken line, so those pages
are compared without text on either side: positions, shapes, pictures and
colours. Pages without a
reference still count their text. Per file it prints the pages, the
reference, the mean and worst page difference, the text frames and the
share of their characters shown (not overset); then the same per format
and the worst pages.

    picture-check.py DSPAGETEXT [--corpus DIR] [--dpi D] [--jobs N]
                     [--formats F,F...] [--worst N] [--keep DIR] [--overset]
                     [--ceiling-each D] [--ceiling-mean D] [--floor-shown P]
                     [--floor-shown-all P] [--except NAME ...] [FORMAT/NAME ...]

Without names every document of the formats' corpus folders is checked.
--keep DIR writes the worst pages side by side with their reference;
--overset lists each frame that does not show all its text. With
--ceiling-each D the exit status is 1 when a page of a file not named by
--except differs by more than D; with --ceiling-mean D, when the mean
difference of the pages of those files is over D; with --floor-shown P,
when such a file shows less than P percent of its frames' characters, or
does not read; with --floor-shown-all P, when those files together show
less than P percent.
Exits with 77 (skipped) when the corpus folder, numpy or PIL is absent; a
missing reference tool leaves its pages without a reference.
"""

import argparse
import base64
import collections
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    import picture_cells
except ImportError as error:  # numpy or PIL missing
    picture_cells = None
    MISSING = str(error)

IMAGE_FOLDERS = ("tiff", "jpeg", "png", "gif", "bmp", "jp2", "mpo")
FORMATS = ("idml", "indd", "qxp", "pub", "psd", "ai", "afdesign") + IMAGE_FOLDERS


def manifest_pairs(corpus):
    """Corpus path to the paths MANIFEST.tsv pairs it with."""
    pairs = collections.defaultdict(list)
    try:
        with open(os.path.join(corpus, "MANIFEST.tsv"), encoding="utf-8") as manifest:
            for line in manifest:
                fields = line.rstrip("\n").split("\t")
                if len(fields) < 9:
                    continue
                for twin in re.findall(r"pairs with ([\w./-]+?)(?:[;,]|$)", fields[8]):
                    pairs[fields[0]].append(twin)
    except OSError:
        pass
    return pairs


def run(command, timeout=600, **kwargs):
    try:
        return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              check=False, timeout=timeout, **kwargs)
    except (subprocess.TimeoutExpired, OSError):
        return None


def draw_ours(dspagetext, path, dpi, folder, stem, text=True):
    """Draws the document's pages, without their text unless TEXT; (page
    count, {page: png}, frames, ok)."""
    out = os.path.join(folder, stem + ".png")
    result = run([dspagetext, path, "--dpi", str(dpi), "-o", out] + ([] if text else ["--no-text"]),
                 timeout=900)
    if result is None:
        return 0, {}, [], False
    pages, frames = 0, []
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split()
        if fields[:1] == ["page"]:
            pages += 1
        elif fields[:1] == ["frame"] and len(fields) == 6:
            frames.append(tuple(int(value) for value in fields[1:]))
    pictures = {number: os.path.join(folder, f"{stem}-{number}.png")
                for number in range(1, pages + 1)
                if os.path.isfile(os.path.join(folder, f"{stem}-{number}.png"))}
    return pages, pictures, frames, result.returncode == 0


def pdf_pages(pdf, dpi, folder):
    if shutil.which("pdftoppm") is None:
        return {}
    prefix = os.path.join(folder, "reference")
    run(["pdftoppm", "-q", "-r", str(dpi), "-png", pdf, prefix])
    pages = {}
    for name in os.listdir(folder):
        match = re.fullmatch(r"reference-0*(\d+)\.png", name)
        if match:
            pages[int(match.group(1))] = os.path.join(folder, name)
    return pages


SVG_TEXT = re.compile(r"<(svg:)?text\b.*?</(svg:)?text>", re.S)


def svg_page(svg_text, dpi, folder, number):
    """Draws one page's SVG, its text elements left out."""
    if shutil.which("rsvg-convert") is None:
        return None
    svg_text = SVG_TEXT.sub("", svg_text)
    svg = os.path.join(folder, f"reference-{number}.svg")
    png = os.path.join(folder, f"reference-{number}.png")
    with open(svg, "w", encoding="utf-8") as out:
        out.write(svg_text)
    result = run(["rsvg-convert", "--dpi-x", str(dpi), "--dpi-y", str(dpi), "--background-color",
                  "white", "-o", png, svg])
    return png if result is not None and result.returncode == 0 and os.path.isfile(png) else None


def qxp_pages(path, dpi, folder):
    if shutil.which("qxp2svg") is None:
        return {}
    result = run(["qxp2svg", path])
    if result is None or result.returncode != 0:
        return {}
    text = result.stdout.decode("utf-8", "replace")
    start = text.find("<svg")
    end = text.find("</svg>", start)
    if start < 0 or end < 0:
        return {}
    png = svg_page(text[start:end + 6], dpi, folder, 1)
    return {1: png} if png else {}


PATTERN_PICTURE = re.compile(
    r'<svg:defs>\s*<svg:pattern id="(img\d+)"[^>]*>\s*<svg:image [^>]*xlink:href="data:image/'
    r'([\w+.-]+);base64,([A-Za-z0-9+/=\s]*)"\s*/>\s*</svg:pattern>\s*</svg:defs>\s*'
    r'<svg:polygon points="([^"]*)"\s*style="fill: url\(#\1\);\s*"\s*/>', re.S)


def metafile_png(data, folder):
    """A Windows metafile drawn by libwmf (wmf2gd) as PNG bytes; None
    without the tool or a drawing."""
    if shutil.which("wmf2gd") is None:
        return None
    source = os.path.join(folder, "picture.wmf")
    target = os.path.join(folder, "picture.png")
    with open(source, "wb") as out:
        out.write(data)
    if os.path.exists(target):
        os.remove(target)
    run(["wmf2gd", "-t", "png", "-o", target, source], timeout=120)
    if not os.path.isfile(target):
        return None
    with open(target, "rb") as png:
        return png.read()


def placed_pictures(svg_text, folder):
    """pub2xhtml fills a picture frame with its picture as a pattern of 100
    unit tiles; Publisher fits the picture to the frame. Each such frame
    becomes the picture drawn into its box, metafiles drawn by libwmf (left
    out without it)."""
    def picture(match):
        kind, data = match.group(2), base64.b64decode(match.group(3))
        points = [float(value) for value in re.findall(r"-?[\d.]+", match.group(4))]
        xs, ys = points[0::2], points[1::2]
        if not xs or not ys:
            return ""
        if kind in ("wmf", "x-wmf", "emf", "x-emf"):
            data = metafile_png(data, folder)
            if data is None:
                return ""
            kind = "png"
        encoded = base64.b64encode(data).decode("ascii")
        return (f'<svg:image x="{min(xs)}" y="{min(ys)}" width="{max(xs) - min(xs)}" '
                f'height="{max(ys) - min(ys)}" preserveAspectRatio="none" '
                f'xlink:href="data:image/{kind};base64,{encoded}"/>')
    return PATTERN_PICTURE.sub(picture, svg_text)


def pub_pages(path, dpi, folder):
    if shutil.which("pub2xhtml") is None:
        return {}
    result = run(["pub2xhtml", path])
    if result is None or result.returncode != 0:
        return {}
    text = placed_pictures(result.stdout.decode("utf-8", "replace"), folder)
    pages = {}
    for number, match in enumerate(re.finditer(r"<svg:svg .*?</svg:svg>", text, re.S), 1):
        png = svg_page(match.group(0), dpi, folder, number)
        if png:
            pages[number] = png
    return pages


def image_page(path, folder):
    tool = shutil.which("convert")
    if tool is None:
        return {}
    png = os.path.join(folder, "reference-1.png")
    run([tool, path + "[0]", "-auto-orient", "-colorspace", "sRGB", "-depth", "8", png])
    return {1: png} if os.path.isfile(png) else {}


class FileResult:
    def __init__(self, form, name):
        self.format = form
        self.name = name
        self.reference = "none"
        self.status = "ok"
        self.pages = 0
        self.diffs = {}      # page number to figures
        self.characters = 0
        self.shown = 0
        self.frames = 0
        self.overset_frames = 0
        self.overset = []    # (page, frame id, story id, characters, shown) of overset frames
        self.pictures = {}   # page number to (reference, drawn) grey arrays, when kept

    def shown_share(self):
        return 100.0 * self.shown / self.characters if self.characters else 100.0

    def mean_diff(self):
        return sum(f.diff for f in self.diffs.values()) / len(self.diffs) if self.diffs else None

    def worst(self):
        return max(self.diffs.items(), key=lambda entry: entry[1].diff) if self.diffs else None


def check(dspagetext, corpus, relative, dpi, pairs, keep):
    form = relative.split("/", 1)[0]
    path = os.path.join(corpus, relative)
    item = FileResult(form, relative)
    with tempfile.TemporaryDirectory(prefix="picture-check-") as folder:
        ours = os.path.join(folder, "ours")
        os.mkdir(ours)
        # The SVG of qxp2svg and pub2xhtml sets each text line where its
        # paragraph starts, unbroken: their pages are compared without text
        # on either side (positions, shapes and colours), the text by the
        # share shown.
        text = form not in ("qxp", "pub")
        pages, drawn, frames, read = draw_ours(dspagetext, path, dpi, ours, "page", text)
        if drawn:
            # A small page is drawn again at a resolution that gives it cells
            # enough; the reference is drawn at the same.
            first = picture_cells.load_grey(drawn[min(drawn)])
            side = max(first.shape) * 72.0 / dpi
            if picture_cells.resolution_for(side, dpi) != dpi:
                dpi = picture_cells.resolution_for(side, dpi)
                pages, drawn, frames, read = draw_ours(dspagetext, path, dpi, ours, "page", text)
        item.pages = pages
        if not read and pages == 0:
            item.status = "not read"
            return item
        if not read:
            item.status = "not all drawn"
        for frame in frames:
            characters, shown = frame[3], frame[4]
            item.frames += 1
            item.characters += characters
            item.shown += shown
            if shown < characters:
                item.overset_frames += 1
                item.overset.append(frame)
        references = {}
        raster = False
        twins = pairs.get(relative, [])
        pdf_twin = next((twin for twin in twins if twin.startswith("pdf/")), None)
        idml_twin = next((twin for twin in twins if twin.startswith("idml/")), None)
        if form == "idml" and pdf_twin:
            item.reference = pdf_twin
            references = pdf_pages(os.path.join(corpus, pdf_twin), dpi, folder)
        elif form == "indd" and idml_twin:
            item.reference = idml_twin + " (our views)"
            twin = os.path.join(folder, "twin")
            os.mkdir(twin)
            references = draw_ours(dspagetext, os.path.join(corpus, idml_twin), dpi, twin, "page")[1]
        elif form == "qxp":
            item.reference = "qxp2svg, no text"
            references = qxp_pages(path, dpi, folder)
        elif form == "pub":
            item.reference = "pub2xhtml, no text"
            references = pub_pages(path, dpi, folder)
        elif form == "ai":
            item.reference = "pdftoppm"
            references = pdf_pages(path, dpi, folder)
        elif form == "psd" or form in IMAGE_FOLDERS:
            item.reference = "composite" if form == "psd" else "image"
            references = image_page(path, folder)
            raster = True
        if not references:
            item.reference = "none" if item.reference == "none" else item.reference + " (absent)"
        for number, drawing in sorted(drawn.items()):
            if number not in references:
                continue
            picture = picture_cells.load_grey(drawing)
            size = (picture.shape[1], picture.shape[0]) if raster else None
            reference = picture_cells.load_grey(references[number], size)
            item.diffs[number] = picture_cells.compare(reference, picture)
            if keep:
                item.pictures[number] = (reference, picture)
    return item


def corpus_files(corpus, formats):
    files = []
    for form in formats:
        folder = os.path.join(corpus, form)
        if os.path.isdir(folder):
            files += [f"{form}/{name}" for name in sorted(os.listdir(folder))
                      if os.path.isfile(os.path.join(folder, name))]
    return files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dspagetext")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--corpus", default=os.environ.get("ARDIX_CORPUS_DIR", "../shared/corpus"))
    parser.add_argument("--dpi", type=float, default=72)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--formats", default=",".join(FORMATS))
    parser.add_argument("--worst", type=int, default=20)
    parser.add_argument("--keep")
    parser.add_argument("--overset", action="store_true")
    parser.add_argument("--ceiling-each", type=float)
    parser.add_argument("--floor-shown", type=float)
    parser.add_argument("--floor-shown-all", type=float)
    parser.add_argument("--ceiling-mean", type=float)
    parser.add_argument("--except", dest="exceptions", action="append", default=[])
    args = parser.parse_intermixed_args()

    if picture_cells is None:
        print(f"skipped: {MISSING} (python3-numpy, python3-pil)")
        return SKIP
    if not os.path.isdir(args.corpus):
        print(f"skipped: no corpus folder {args.corpus}")
        return SKIP
    files = args.files or corpus_files(args.corpus, [f for f in args.formats.split(",") if f])
    missing = [name for name in files if not os.path.isfile(os.path.join(args.corpus, name))]
    if missing:
        print("skipped: not in the corpus: " + ", ".join(missing))
        return SKIP
    absent = [tool for tool in ("pdftoppm", "qxp2svg", "pub2xhtml", "rsvg-convert", "convert",
                                "wmf2gd")
              if shutil.which(tool) is None]
    if absent:
        print("without reference tools: " + ", ".join(absent))
    pairs = manifest_pairs(args.corpus)
    keep = bool(args.keep)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(
            lambda name: check(args.dspagetext, args.corpus, name, args.dpi, pairs, keep), files))

    print(f"{'file':<58} {'pages':>5} {'diff':>6} {'worst':>10} {'frames':>6} {'shown %':>7} "
          f"{'overset':>7}  reference / status")
    for item in sorted(results, key=lambda entry: (entry.format, entry.name)):
        mean = item.mean_diff()
        worst = item.worst()
        print(f"{item.name:<58} {item.pages:>5} "
              f"{'-' if mean is None else f'{mean:.1f}':>6} "
              f"{'-' if worst is None else f'{worst[1].diff:.1f}@{worst[0]}':>10} "
              f"{item.frames:>6} {item.shown_share():>7.1f} {item.overset_frames:>7}  "
              f"{item.reference}{'' if item.status == 'ok' else ' / ' + item.status}")
        if args.overset:
            for page, frame, story, characters, shown in item.overset:
                print(f"    overset: page {page} frame {frame} story {story}: {shown} of "
                      f"{characters} characters shown")

    print()
    print(f"{'format':<10} {'files':>5} {'read':>5} {'pages':>5} {'compared':>8} {'diff':>6} "
          f"{'under 6 %':>9} {'worst':>6} {'chars':>7} {'shown %':>7} {'overset frames':>14}")
    by_format = collections.OrderedDict()
    for item in results:
        by_format.setdefault(item.format, []).append(item)
    for form, items in by_format.items():
        diffs = [f.diff for item in items for f in item.diffs.values()]
        characters = sum(item.characters for item in items)
        shown = sum(item.shown for item in items)
        print(f"{form:<10} {len(items):>5} {sum(item.status != 'not read' for item in items):>5} "
              f"{sum(item.pages for item in items):>5} {len(diffs):>8} "
              f"{(f'{sum(diffs) / len(diffs):.1f}' if diffs else '-'):>6} "
              f"{(f'{100.0 * sum(d < 6 for d in diffs) / len(diffs):.1f}' if diffs else '-'):>9} "
              f"{(f'{max(diffs):.1f}' if diffs else '-'):>6} {characters:>7} "
              f"{(100.0 * shown / characters if characters else 100.0):>7.1f} "
              f"{sum(item.overset_frames for item in items):>14}")

    pages = sorted(((figures.diff, item, number, figures) for item in results
                    for number, figures in item.diffs.items()), key=lambda entry: -entry[0])
    worst = pages[:max(0, args.worst)]
    if worst:
        print()
        print(f"{'worst pages':<58} {'page':>5} {'diff':>6} {'over %':>7} {'ink ref':>7} "
              f"{'ink ours':>8}")
        for diff, item, number, figures in worst:
            print(f"{item.name:<58} {number:>5} {diff:>6.1f} {figures.over:>7.1f} "
                  f"{figures.ink_reference:>7.1f} {figures.ink_drawn:>8.1f}"
                  f"{'  size' if figures.size_differs else ''}")
    if keep and worst:
        os.makedirs(args.keep, exist_ok=True)
        for rank, (_, item, number, _) in enumerate(worst, 1):
            reference, drawn = item.pictures[number]
            name = f"{rank:02d}-{os.path.basename(item.name).replace('.', '_')}-p{number}.png"
            picture_cells.write_side_by_side(reference, drawn, os.path.join(args.keep, name))

    def excepted(item):
        return os.path.basename(item.name) in args.exceptions or item.name in args.exceptions

    failed = False
    checked = [item for item in results if not excepted(item)]
    diffs = [figures.diff for item in checked for figures in item.diffs.values()]
    mean = sum(diffs) / len(diffs) if diffs else 0.0
    characters = sum(item.characters for item in checked)
    shown_all = 100.0 * sum(item.shown for item in checked) / characters if characters else 100.0
    print(f"checked files {len(checked)}  compared pages {len(diffs)}  mean diff {mean:.2f}  "
          f"frame text shown {shown_all:.1f} %")
    if args.ceiling_mean is not None and mean > args.ceiling_mean:
        print(f"mean diff {mean:.2f} is over the ceiling {args.ceiling_mean}")
        failed = True
    if args.floor_shown_all is not None and shown_all < args.floor_shown_all:
        print(f"frame text shown {shown_all:.1f} % is below the floor {args.floor_shown_all} %")
        failed = True
    for item in checked:
        if args.ceiling_each is not None:
            for number, figures in item.diffs.items():
                if figures.diff > args.ceiling_each:
                    print(f"{item.name} page {number}: diff {figures.diff:.1f} is over the ceiling "
                          f"{args.ceiling_each}")
                    failed = True
        if args.floor_shown is not None:
            if item.status == "not read":
                print(f"{item.name}: not read")
                failed = True
            elif item.shown_share() < args.floor_shown:
                print(f"{item.name}: {item.shown_share():.1f} % of the frames' text shown is below "
                      f"the floor {args.floor_shown} %")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
