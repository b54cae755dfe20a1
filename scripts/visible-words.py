#!/usr/bin/env python3
"""Measures how much of a PDF's text a reader still sees after conversion.

Each PDF is read the way a conversion reads it and its pages are drawn back
through the page views into a PDF (dsconvert --type pdf, the page-export
road). pdftotext -raw then reads the source and the drawn pages, and the
words of each page are compared as multisets, page by page. Both sides are
normalised alike (as the tests' word comparison does): NFKC, a hyphen or a
soft hyphen (drawn as a hyphen) at a line end joined to the next line's
word, other soft hyphens, "~" and bidirectional marks dropped, runs of
leader dots made one dot, each CJK character a word of its own. Words
holding Hebrew or Arabic letters are taken from pdftotext's reading order
(without -raw), which joins right-to-left letters into words whichever way
the glyphs were drawn, and compared by their letters and marks whatever
their order: pdftotext gives words drawn glyph by glyph in visual order
reversed, and puts a vowel mark before or after its letter by where it is
drawn. All other words come from -raw as before.
Per file it prints:

  visible  the share of the source's words that the drawn pages show;
  extra    the share of the drawn words that the source page does not hold.

Only the first PAGES pages of a file count, and only files whose counted
pages hold at least MIN_WORDS words. Below the table come the median visible
share of the files and the share over all their words together.

    visible-words.py DSCONVERT [--corpus DIR] [--pages N] [--min-words N]
                     [--jobs N] [--floor-median P] [--floor-each P]
                     [--except NAME ...] [NAME.pdf | PATH.pdf ...]

Without names every PDF of the corpus folder (ARDIX_CORPUS_DIR/pdf) is
measured. With --floor-median or --floor-each (percent) the exit status is 1
when the median, or any file not named by --except, falls below the floor.
Exits with 77 (skipped) when the corpus folder or pdftotext is absent.
"""

import argparse
import collections
import concurrent.futures
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import unicodedata
import xml.etree.ElementTree

SKIP = 77


LINE_END_HYPHEN = re.compile("(?<=\\S)[-\u00ad][\\r\\n]\\s*")
LEADER_DOTS = re.compile(r"\.(?:[. ]*\.){2,}")
DROPPED = re.compile("[\u00ad~\u200e\u200f\ufffd]")
# Marks of direction that text extraction puts around runs of the other
# direction: where they stand one word ends.
DIRECTION_MARKS = re.compile("[\u202a-\u202e\u2066-\u2069]")
# Characters a word gap of a drawn line exceeds, in ems.
WORD_GAP_EMS = 0.15
CJK = re.compile("([\u3001-\u303f\u3040-\u30ff\u31f0-\u31ff\u3400-\u4dbf\u4e00-\u9fff"
                 "\uac00-\ud7af\uf900-\ufaff\U00020000-\U0002ffff])")


RIGHT_TO_LEFT = re.compile("[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff]")


def words_of(text):
    text = LINE_END_HYPHEN.sub("", unicodedata.normalize("NFKC", text))
    text = DROPPED.sub("", text)
    text = DIRECTION_MARKS.sub(" ", text)
    text = LEADER_DOTS.sub(" . ", text)
    return collections.Counter(CJK.sub(r" \1 ", text).split())


def text_pages(pdf, last_page, raw):
    result = subprocess.run(
        ["pdftotext", "-q"] + (["-raw"] if raw else []) +
        ["-enc", "UTF-8", "-f", "1", "-l", str(last_page), pdf, "-"],
        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    pages = result.stdout.decode("utf-8", "replace").split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def drawn_words(pdf, last_page):
    """The words of each page as mutool finds them drawn, from its
    structured text: within each of its lines the characters are taken from
    left to right as they stand (whichever way the glyphs were drawn), each
    with the combining marks drawn after it, and a word runs on while they
    stand within a small gap of one another; spaces and wider gaps end it.
    None without mutool."""
    if shutil.which("mutool") is None:
        return None
    result = subprocess.run(["mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf,
                             f"1-{last_page}"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    try:
        root = xml.etree.ElementTree.fromstring(result.stdout)
    except xml.etree.ElementTree.ParseError:
        return None
    pages = []
    for page in root.iter("page"):
        words = []
        for line in page.iter("line"):
            placed = []
            for font in line.iter("font"):
                gap = WORD_GAP_EMS * float(font.get("size", "0") or 0)
                for char in font.iter("char"):
                    text = char.get("c", "")
                    quad = [float(value) for value in char.get("quad", "").split()]
                    if len(quad) != 8 or not text:
                        continue
                    if placed and unicodedata.category(text[0]) in ("Mn", "Me"):
                        # A mark goes with the character drawn before it.
                        low, high, before, units = placed[-1]
                        placed[-1] = (low, high, before, units + text)
                        continue
                    placed.append((min(quad[0::2]), max(quad[0::2]), gap, text))
            # From left to right; characters within a hundredth of a point of
            # one another keep their drawing order (the characters of one
            # glyph stand at its origin, its neighbour's rounding a hair
            # before them).
            placed.sort(key=lambda item: round(item[0], 2))
            word, right = "", 0.0
            for low, high, gap, text in placed:
                if text.isspace() or (word and low > right + gap):
                    if word:
                        words.append(word)
                    word = ""
                    if text.isspace():
                        continue
                if not word:
                    right = high
                word += text
                right = max(right, high)
            if word:
                words.append(word)
        pages.append(words_of(" ".join(words)))
    return pages


def page_words(pdf, last_page):
    """The words of each page of PDF up to LAST_PAGE, as multisets."""
    pages = [words_of(page) for page in text_pages(pdf, last_page, True)]
    if not any(RIGHT_TO_LEFT.search(word) for words in pages for word in words):
        return pages
    ordered = drawn_words(pdf, last_page)
    if ordered is None:
        ordered = [words_of(page) for page in text_pages(pdf, last_page, False)]
    result = []
    for index, words in enumerate(pages):
        kept = collections.Counter({word: count for word, count in words.items()
                                    if not RIGHT_TO_LEFT.search(word)})
        if index < len(ordered):
            kept.update({"".join(sorted(word)): count for word, count in ordered[index].items()
                         if RIGHT_TO_LEFT.search(word)})
        result.append(kept)
    return result


def page_count(pdf):
    result = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, check=False)
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        if line.startswith("Pages:"):
            try:
                return int(line.split()[1])
            except (IndexError, ValueError):
                return 0
    return 0


class Measure:
    def __init__(self, name):
        self.name = name
        self.source = 0    # words of the source pages
        self.visible = 0   # of those, words the drawn pages show
        self.drawn = 0     # words of the drawn pages
        self.extra = 0     # of those, words the source page does not hold
        self.status = "ok"

    def visible_share(self):
        return 100.0 * self.visible / self.source if self.source else 0.0

    def extra_share(self):
        return 100.0 * self.extra / self.drawn if self.drawn else 0.0


def turned(pdf, last_page):
    """Whether a page up to LAST_PAGE is shown turned (/Rotate)."""
    result = subprocess.run(["pdfinfo", "-f", "1", "-l", str(last_page), pdf],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        fields = line.split()
        if len(fields) >= 4 and fields[0] == "Page" and fields[2] == "rot:" and \
                fields[3] not in ("0", "360"):
            return True
    return False


def source_words(pdf, last_page, folder):
    """The words of the source's pages. pdftotext reads the text of a page
    shown turned in pieces (a word of glyphs with several characters each
    falls apart); its words are those of the page unturned, read from a
    copy (qpdf) when one can be made."""
    if shutil.which("qpdf") is not None and turned(pdf, last_page):
        upright = os.path.join(folder, "upright.pdf")
        made = subprocess.run(["qpdf", pdf, "--rotate=0", upright], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False)
        if made.returncode in (0, 3) and os.path.isfile(upright):
            return page_words(upright, last_page)
    return page_words(pdf, last_page)


def measure(dsconvert, pdf, pages):
    item = Measure(os.path.basename(pdf))
    count = min(page_count(pdf), pages)
    if count <= 0:
        item.status = "unreadable"
        return item
    with tempfile.TemporaryDirectory(prefix="visible-words-source-") as folder:
        source = source_words(pdf, count, folder)
    item.source = sum(sum(words.values()) for words in source)
    if item.source == 0:
        return item
    with tempfile.TemporaryDirectory(prefix="visible-words-") as folder:
        try:
            run = subprocess.run(
                [dsconvert, pdf, "--type", "pdf", "--out", folder,
                 "--range-from", "1", "--range-to", str(count)],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False, timeout=900)
        except subprocess.TimeoutExpired:
            item.status = "timeout"
            return item
        written = [line for line in run.stdout.decode("utf-8", "replace").splitlines()
                   if line.endswith(".pdf")]
        if run.returncode != 0 or len(written) != 1:
            item.status = "failed" if run.returncode != 0 else "no pdf"
            return item
        drawn = page_words(written[0], count)
    for index, words in enumerate(source):
        shown = drawn[index] if index < len(drawn) else collections.Counter()
        item.visible += sum((words & shown).values())
        item.drawn += sum(shown.values())
        item.extra += sum((shown - words).values())
    return item


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("dsconvert")
    parser.add_argument("files", nargs="*")
    parser.add_argument("--corpus", default=os.environ.get("ARDIX_CORPUS_DIR", "../shared/corpus"))
    parser.add_argument("--pages", type=int, default=40)
    parser.add_argument("--min-words", type=int, default=20)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--floor-median", type=float)
    parser.add_argument("--floor-each", type=float)
    parser.add_argument("--except", dest="exceptions", action="append", default=[])
    args = parser.parse_intermixed_args()

    for tool in ("pdftotext", "pdfinfo"):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} (poppler-utils) is not installed")
            return SKIP
    folder = os.path.join(args.corpus, "pdf")
    paths_only = args.files and all(os.path.sep in name for name in args.files)
    if not paths_only and not os.path.isdir(folder):
        print(f"skipped: no corpus folder {folder}")
        return SKIP
    names = args.files or sorted(name for name in os.listdir(folder) if name.lower().endswith(".pdf"))
    paths = [name if os.path.sep in name else os.path.join(folder, name) for name in names]
    missing = [path for path in paths if not os.path.isfile(path)]
    if missing:
        print("skipped: not in the corpus: " + ", ".join(missing))
        return SKIP

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        results = list(pool.map(lambda path: measure(args.dsconvert, path, args.pages), paths))

    counted = [item for item in results if item.source >= args.min_words]
    print(f"{'file':<52} {'words':>7} {'visible %':>9} {'extra %':>8}  status")
    for item in sorted(counted, key=lambda entry: entry.visible_share()):
        print(f"{item.name:<52} {item.source:>7} {item.visible_share():>9.1f} "
              f"{item.extra_share():>8.1f}  {item.status}")
    if not counted:
        print("no file with enough words")
        return 0
    median = statistics.median(item.visible_share() for item in counted)
    total_source = sum(item.source for item in counted)
    total_visible = sum(item.visible for item in counted)
    total_drawn = sum(item.drawn for item in counted)
    total_extra = sum(item.extra for item in counted)
    print(f"files {len(counted)}  median visible {median:.1f} %  all words visible "
          f"{100.0 * total_visible / total_source:.1f} %  all drawn extra "
          f"{100.0 * total_extra / total_drawn if total_drawn else 0.0:.1f} %")

    failed = False
    if args.floor_median is not None and median < args.floor_median:
        print(f"median visible {median:.1f} % is below the floor {args.floor_median} %")
        failed = True
    if args.floor_each is not None:
        for item in counted:
            if item.name in args.exceptions:
                continue
            if item.visible_share() < args.floor_each:
                print(f"{item.name}: visible {item.visible_share():.1f} % is below the floor "
                      f"{args.floor_each} %")
                failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
