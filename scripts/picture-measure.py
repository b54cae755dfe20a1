#!/usr/bin/python3
"""Measures how much a PDF's pages change in the picture after conversion.

Each PDF is read the way a conversion reads it and its pages are drawn
through the page views as PNG files (dsconvert --type png); pdftoppm draws
the source's pages (their crop boxes, what a viewer shows) at the same
resolution. The two pictures of a page are
aligned by the page box and compared over cells of 8 x 8 pixels (see
picture_cells.py). Per page it finds:

  diff   the mean grey difference of the cells (0 to 255);
  over   the share of cells that differ by more than 32 of 255;
  ink    the share of dark cells of the source and of the drawing;
  box    when the drawn page has another size than the source's crop box
         (which pdftoppm draws), the box of the source page of its size
         (TrimBox, BleedBox, ArtBox, MediaBox), whose part of the source is
         then compared, or "?" for none (compared at the top-left corner).

Every page counts alike, whether it holds words or not. Per file it prints
the mean diff of its pages and its worst pages, then the worst pages of all,
then the share of pages whose diff is under 6 and the pages over 20.

    picture-measure.py DSCONVERT [--corpus DIR] [--pages N] [--dpi D]
                       [--jobs N] [--worst N] [--keep DIR]
                       [--floor-under P] [--ceiling-each D] [--ceiling-mean D]
                       [--except NAME ...] [NAME.pdf | PATH.pdf ...]

Without names every PDF of the corpus folder (ARDIX_CORPUS_DIR/pdf) is
measured, its first PAGES pages (40). --keep DIR writes, for the worst
pages, the source, the drawing and their cell differences side by side.
With --floor-under P the exit status is 1 when fewer than P percent of the
pages have a diff under 6; with --ceiling-each D, when a page of a file not
named by --except has a diff over D; with --ceiling-mean D, when the mean
diff of all pages is over D. Exits with 77 (skipped) when the corpus
folder, pdftoppm, numpy or PIL is absent.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIP = 77
UNDER = 6.0
OVER = 20.0

try:
    import picture_cells
except ImportError as error:  # numpy or PIL missing
    picture_cells = None
    MISSING = str(error)


def page_count_and_side(pdf):
    """The PDF's page count and the longer side of its first page (points)."""
    result = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=False)
    count, side = 0, 0.0
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split()
        try:
            if line.startswith("Pages:"):
                count = int(fields[1])
            elif line.startswith("Page size:"):
                side = max(float(fields[2]), float(fields[4]))
        except (IndexError, ValueError):
            pass
    return count, side


BOX_LINE = re.compile(r"Page\s+(\d+)\s+(MediaBox|CropBox|BleedBox|TrimBox|ArtBox):\s+"
                      r"([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)\s+([-\d.]+)")


def page_boxes(pdf, last_page):
    """Page number to {box name: (x0, y0, x1, y1)} as pdfinfo gives them."""
    result = subprocess.run(["pdfinfo", "-box", "-f", "1", "-l", str(last_page), pdf],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    boxes = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        match = BOX_LINE.match(line)
        if match:
            numbers = tuple(float(value) for value in match.group(3, 4, 5, 6))
            boxes.setdefault(int(match.group(1)), {})[match.group(2)] = numbers
    return boxes


def aligned_source(source, drawn, boxes, dpi):
    """The part of the source picture (its crop box) that the drawn page
    shows, and the name of that box: the crop box when the sizes agree,
    else the first box of the page whose size is the drawing's."""
    height, width = drawn.shape
    if abs(source.shape[0] - height) <= 2 and abs(source.shape[1] - width) <= 2:
        return source, "CropBox"
    crop = boxes.get("CropBox") or boxes.get("MediaBox")
    scale = dpi / 72.0
    for name in ("TrimBox", "BleedBox", "ArtBox", "MediaBox"):
        box = boxes.get(name)
        if box is None or crop is None:
            continue
        box_width = (box[2] - box[0]) * scale
        box_height = (box[3] - box[1]) * scale
        if abs(box_width - width) > 2 or abs(box_height - height) > 2:
            continue
        left = max(0, int(round((box[0] - crop[0]) * scale)))
        top = max(0, int(round((crop[3] - box[3]) * scale)))
        return source[top:top + height, left:left + width], name
    return source, "?"


def numbered(paths):
    """Page number to path, from names ending in a number before .png."""
    pages = {}
    for path in paths:
        match = re.search(r"(\d+)\.png$", path)
        if match:
            pages[int(match.group(1))] = path
    return pages


class Page:
    def __init__(self, file, number, figures):
        self.file = file
        self.number = number
        self.figures = figures
        self.reference = None
        self.drawn = None
        self.box = "CropBox"  # the source's box the drawn page matches


class Measure:
    def __init__(self, name):
        self.name = name
        self.pages = []
        self.status = "ok"

    def mean_diff(self):
        return sum(page.figures.diff for page in self.pages) / len(self.pages) if self.pages else 0.0


def measure(dsconvert, pdf, pages, dpi, keep):
    item = Measure(os.path.basename(pdf))
    count, side = page_count_and_side(pdf)
    count = min(count, pages)
    if count <= 0:
        item.status = "unreadable"
        return item
    dpi = picture_cells.resolution_for(side, dpi)
    with tempfile.TemporaryDirectory(prefix="picture-measure-") as folder:
        drawn_folder = os.path.join(folder, "drawn")
        os.mkdir(drawn_folder)
        try:
            run = subprocess.run(
                [dsconvert, pdf, "--type", "png", "--out", drawn_folder, "--resolution", str(dpi),
                 "--range-from", "1", "--range-to", str(count)],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=900)
        except subprocess.TimeoutExpired:
            item.status = "timeout"
            return item
        if run.returncode != 0:
            item.status = "failed"
            return item
        drawn = numbered(line for line in run.stdout.decode("utf-8", "replace").splitlines()
                         if line.endswith(".png"))
        subprocess.run(["pdftoppm", "-q", "-cropbox", "-r", str(dpi), "-f", "1", "-l", str(count),
                        "-png", pdf,
                        os.path.join(folder, "source")],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=False, timeout=900)
        source = numbered(os.path.join(folder, name) for name in os.listdir(folder)
                          if name.startswith("source"))
        boxes = page_boxes(pdf, count)
        for number in range(1, count + 1):
            if number not in source:
                continue
            reference = picture_cells.load_grey(source[number])
            box = "CropBox"
            if number in drawn:
                picture = picture_cells.load_grey(drawn[number])
                reference, box = aligned_source(reference, picture, boxes.get(number, {}), dpi)
            else:
                picture = reference * 0 + 255.0  # a page not drawn is a white page
            page = Page(item.name, number, picture_cells.compare(reference, picture))
            page.box = box
            if keep:
                page.reference, page.drawn = reference, picture
            item.pages.append(page)
    if not item.pages:
        item.status = "no pages"
    return item


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsconvert")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--corpus", default=os.environ.get("ARDIX_CORPUS_DIR", "../shared/corpus"))
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--dpi", type=float, default=72)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--worst", type=int, default=20)
    parser.add_argument("--keep")
    parser.add_argument("--floor-under", type=float)
    parser.add_argument("--ceiling-each", type=float)
    parser.add_argument("--ceiling-mean", type=float)
    parser.add_argument("--except", dest="exceptions", action="append", default=[])
    args = parser.parse_intermixed_args()

    if picture_cells is None:
        print(f"skipped: {MISSING} (python3-numpy, python3-pil)")
        return SKIP
    for tool in ("pdftoppm", "pdfinfo"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} (poppler-utils) is not installed")
            return SKIP
    folder = os.path.join(args.corpus, "pdf")
    if not os.path.isdir(folder):
        print(f"skipped: no corpus folder {folder}")
        return SKIP
    names = args.files or sorted(name for name in os.listdir(folder) if name.lower().endswith(".pdf"))
    paths = [name if os.path.sep in name else os.path.join(folder, name) for name in names]
    missing = [path for path in paths if not os.path.isfile(path)]
    if missing:
        print("skipped: not in the corpus: " + ", ".join(missing))
        return SKIP

    keep = bool(args.keep)
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(
            lambda path: measure(args.dsconvert, path, args.pages, args.dpi, keep), paths))

    print(f"{'file':<52} {'pages':>5} {'diff':>6} {'worst pages (page:diff)':<34} status")
    for item in sorted(results, key=lambda entry: -entry.mean_diff()):
        worst = sorted(item.pages, key=lambda page: -page.figures.diff)[:3]
        listed = " ".join(f"{page.number}:{page.figures.diff:.1f}" for page in worst)
        print(f"{item.name:<52} {len(item.pages):>5} {item.mean_diff():>6.1f} {listed:<34} "
              f"{item.status}")

    pages = [page for item in results for page in item.pages]
    if not pages:
        print("no page measured")
        return 0
    worst = sorted(pages, key=lambda page: -page.figures.diff)[:max(0, args.worst)]
    print()
    print(f"{'worst pages':<52} {'page':>5} {'diff':>6} {'over %':>7} {'ink src':>7} "
          f"{'ink ours':>8}")
    for page in worst:
        figures = page.figures
        print(f"{page.file:<52} {page.number:>5} {figures.diff:>6.1f} {figures.over:>7.1f} "
              f"{figures.ink_reference:>7.1f} {figures.ink_drawn:>8.1f}  "
              f"{'' if page.box == 'CropBox' else 'drawn at ' + page.box}")
    if keep:
        os.makedirs(args.keep, exist_ok=True)
        for rank, page in enumerate(worst, 1):
            name = f"{rank:02d}-{os.path.splitext(page.file)[0]}-p{page.number}.png"
            picture_cells.write_side_by_side(page.reference, page.drawn,
                                             os.path.join(args.keep, name))
    under = 100.0 * sum(page.figures.diff < UNDER for page in pages) / len(pages)
    over = [page for page in pages if page.figures.diff > OVER]
    other_box = sum(page.box != "CropBox" for page in pages)
    print(f"files {len(results)}  pages {len(pages)}  under {UNDER:g}: {under:.1f} %  "
          f"over {OVER:g}: {len(over)}  mean diff "
          f"{sum(page.figures.diff for page in pages) / len(pages):.2f}  "
          f"drawn at another box than the crop box: {other_box}")

    failed = False
    if args.floor_under is not None and under < args.floor_under:
        print(f"pages under {UNDER:g}: {under:.1f} % is below the floor {args.floor_under} %")
        failed = True
    mean = sum(page.figures.diff for page in pages) / len(pages)
    if args.ceiling_mean is not None and mean > args.ceiling_mean:
        print(f"mean diff {mean:.2f} of all pages is over the ceiling {args.ceiling_mean}")
        failed = True
    if args.ceiling_each is not None:
        for page in pages:
            if page.file not in args.exceptions and page.figures.diff > args.ceiling_each:
                print(f"{page.file} page {page.number}: diff {page.figures.diff:.1f} is over the "
                      f"ceiling {args.ceiling_each}")
                failed = True
    for item in results:
        if item.status != "ok" and item.name not in args.exceptions and (
                args.floor_under is not None or args.ceiling_each is not None or
                args.ceiling_mean is not None):
            print(f"{item.name}: {item.status}")
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
