#!/usr/bin/env python3
"""Converts corpus documents and compares what each conversion wrote with a
stored digest set, so that a change made for speed, memory or the code's
structure shows when it changes any result.

    package_digests.py ARDIX DIGESTS [--all] [--write] [NAME ...]

Each document converts in a fresh folder with fresh settings, by the edition
that opens its corpus folder; its exit status and the normalised listing of
its output folder (package entries and other files with their digests,
dates, XMP ids and the folder's own path masked) are compared with the lines
DIGESTS holds for it. A PDF is named by its file name, any other document by
its corpus folder and file name ("qxp/NAME.qxd"). Without names or --all,
only the files of FAST_SUBSET are converted (text, styles, images, vectors
and damaged PDFs, and the smallest document of each other format, in a few
seconds under the sanitizers); --all converts every document of every corpus
folder, those no edition opens included (their refusal is a result too).
--write stores the listings instead of comparing them, keeping the lines of
the files not converted. ARDIX_DIGEST_JOBS conversions run at once (default
1). Exits with 77 (skipped) when the corpus is absent.
"""

import os
import concurrent.futures
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_listing  # noqa: E402
from package_listing import EDITIONS  # noqa: E402

FAST_SUBSET = [
    "pdfjs-tracemonkey.pdf",
    "pdfjs-TAMReview.pdf",
    "pdfjs-S2.pdf",
    "sample-files-latex-multicolumn.pdf",
    "sample-files-cmyk-image.pdf",
    "sample-files-imagemagick-images.pdf",
    "pdfjs-cmykjpeg.pdf",
    "file-type-fixture-adobe-illustrator.pdf",
    "idml-to-pdf-textframe-expected.pdf",
    "pypdf-r4-aes-user-password.pdf",
    "afdesign/afdesignload-layer_test.afdesign",
    "ai/file-type-fixture-normal.ai",
    "bmp/bmpsuite-pal4.bmp",
    "gif/pillow-hopper.gif",
    "idml/jorisros-IDMLlib-example.idml",
    "indd/exiftool-InDesign.indd",
    "jp2/file-type-fixture.jp2",
    "jpeg/pillow-hopper_orientation_6.jpg",
    "png/pillow-1_trns.png",
    "psd/psd-tools-2layers.psd",
    "pub/libmspub-9.0-text-format.pub",
    "qxp/qxp33mac-pages.qxd",
    "tiff/pillow-multipage.tiff",
]

HEADER = "== "
FIXED_TIME = 1577836800  # 2020-01-01T00:00:00Z


def corpus_folder():
    return os.environ.get("ARDIX_CORPUS_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "corpus")


def document_path(corpus, name):
    """A PDF's name is its file name; any other document's starts with its
    corpus folder."""
    return os.path.join(corpus, name if "/" in name else os.path.join("pdf", name))


def every_document(corpus):
    names = []
    for folder in sorted(os.listdir(corpus)):
        path = os.path.join(corpus, folder)
        if not os.path.isdir(path):
            continue
        for file in sorted(os.listdir(path)):
            if os.path.isfile(os.path.join(path, file)):
                names.append(file if folder == "pdf" else f"{folder}/{file}")
    return names


def read_digests(path):
    """The stored lines by PDF name, in the order the file holds them."""
    digests = {}
    current = None
    if not os.path.exists(path):
        return digests
    with open(path, encoding="utf-8") as handle:
        for line in handle.read().splitlines():
            if line.startswith(HEADER):
                current = line[len(HEADER):]
                digests[current] = []
            elif current is not None and line:
                digests[current].append(line)
    return digests


def write_digests(path, digests):
    with open(path, "w", encoding="utf-8") as handle:
        for name in sorted(digests):
            handle.write(HEADER + name + "\n")
            for line in digests[name]:
                handle.write(line + "\n")


def convert(ardix, document, work):
    """The exit status and the masked listing of one conversion."""
    corpus_name = os.path.basename(os.path.dirname(document))
    edition = EDITIONS.get(corpus_name, "evrith")
    work = os.path.join(work, corpus_name + "-" + os.path.basename(document))
    folder = os.path.join(work, "doc")
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(folder, os.path.basename(document))
    shutil.copyfile(document, source)
    # Links to the source keep its modification time in their import stamp:
    # a fixed one makes listings of different checkouts and runs compare.
    os.utime(source, (FIXED_TIME, FIXED_TIME))
    environment = dict(os.environ)
    for variable, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
        environment[variable] = os.path.join(work, sub)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    try:
        status = subprocess.run([ardix, "--edition", edition, "-convertToIDML", source], env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=600).returncode
    except subprocess.TimeoutExpired:
        status = "timeout"
    os.remove(source)
    # The listing without the package's folder and name, which every line
    # repeats, and with digests cut to 64 bits, to keep the stored set small.
    stem = os.path.splitext(os.path.basename(document))[0]
    lines = [f"status {status}"]
    for line in package_listing.listing(folder, mask=folder.encode()):
        path, digest = line.rsplit(" ", 1)
        path = path.replace(f"{stem}_idml/{stem}.idml:", "idml:", 1)
        lines.append(f"{path} {digest[:16]}")
    shutil.rmtree(work, ignore_errors=True)
    return lines


def main(arguments):
    options = [a for a in arguments if a.startswith("--")]
    positional = [a for a in arguments if not a.startswith("--")]
    if len(positional) < 2 or any(o not in ("--all", "--write") for o in options):
        print(__doc__)
        return 2
    ardix, digest_path, names = positional[0], positional[1], positional[2:]
    corpus = corpus_folder()
    if not os.path.isdir(corpus):
        print(f"no corpus at {corpus}: skipped")
        return 77
    if "--all" in options:
        names = every_document(corpus)
    elif not names:
        names = [n for n in FAST_SUBSET if os.path.exists(document_path(corpus, n))]
    stored = read_digests(digest_path)
    differing = []
    jobs = max(int(os.environ.get("ARDIX_DIGEST_JOBS", "1")), 1)
    with tempfile.TemporaryDirectory(prefix="ardix-digests-") as work, \
            concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
        listings = pool.map(lambda name: convert(ardix, document_path(corpus, name), work), names)
        for name, lines in zip(names, listings):
            if "--write" in options:
                stored[name] = lines
            elif stored.get(name) != lines:
                differing.append(name)
                print(f"differs: {name}")
                expected = stored.get(name, ["(no stored lines)"])
                for line in [f"- {l}" for l in expected if l not in lines] + \
                            [f"+ {l}" for l in lines if l not in expected]:
                    print("  " + line)
    if "--write" in options:
        write_digests(digest_path, stored)
        print(f"{len(names)} files written to {digest_path}")
        return 0
    print(f"{len(names)} files compared, {len(differing)} differ")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
