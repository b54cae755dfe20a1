#!/usr/bin/env python3
"""Converts corpus PDFs and compares what each conversion wrote with a stored
digest set, so that a change made for speed or memory shows when it changes
any result.

    package_digests.py ARDIX DIGESTS [--all] [--write] [NAME.pdf ...]

Each PDF converts in a fresh folder with fresh settings; its exit status and
the normalised listing of its output folder (package entries and other files
with their digests, dates, XMP ids and the folder's own path masked) are
compared with the lines DIGESTS holds for it. Without names or --all, only
the files of FAST_SUBSET are converted (they cover text, styles, images,
vectors and damaged files in a few seconds under the sanitizers); --all
converts every PDF of the corpus. --write stores the listings instead of
comparing them, keeping the lines of the files not converted. Exits with 77
(skipped) when the corpus is absent.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import package_listing  # noqa: E402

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
]

HEADER = "== "


def corpus_folder():
    root = os.environ.get("ARDIX_CORPUS_DIR") or os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "shared", "corpus")
    return os.path.join(root, "pdf")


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


def convert(ardix, pdf, work):
    """The exit status and the masked listing of one conversion."""
    folder = os.path.join(work, "doc")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(folder, os.path.basename(pdf))
    shutil.copyfile(pdf, source)
    environment = dict(os.environ)
    for variable, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_CACHE_HOME", "cache"), ("XDG_DATA_HOME", "data")):
        environment[variable] = os.path.join(work, sub)
    environment.pop("DISPLAY", None)
    environment.pop("WAYLAND_DISPLAY", None)
    try:
        status = subprocess.run([ardix, "-convertToIDML", source], env=environment,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                timeout=600).returncode
    except subprocess.TimeoutExpired:
        status = "timeout"
    os.remove(source)
    # The listing without the package's folder and name, which every line
    # repeats, and with digests cut to 64 bits, to keep the stored set small.
    stem = os.path.splitext(os.path.basename(pdf))[0]
    lines = [f"status {status}"]
    for line in package_listing.listing(folder, mask=folder.encode()):
        path, digest = line.rsplit(" ", 1)
        path = path.replace(f"{stem}_idml/{stem}.idml:", "idml:", 1)
        lines.append(f"{path} {digest[:16]}")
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
        names = sorted(n for n in os.listdir(corpus) if n.endswith(".pdf"))
    elif not names:
        names = [n for n in FAST_SUBSET if os.path.exists(os.path.join(corpus, n))]
    stored = read_digests(digest_path)
    differing = []
    with tempfile.TemporaryDirectory(prefix="ardix-digests-") as work:
        for name in names:
            lines = convert(ardix, os.path.join(corpus, name), work)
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
