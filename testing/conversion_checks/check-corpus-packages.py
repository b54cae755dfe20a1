#!/usr/bin/env python3
"""Every corpus document converted by the edition that opens it, and every
package checked as its consumers would check it:
  - `EDITION -convertToIDML` on a copy of the document exits 0 and writes one
    package (files that the corpus marks as damaged or locked may be refused,
    but then write nothing);
  - no two elements of the package share a Self value;
  - every reference resolves to an element of the package: attributes whose
    value has the form of a typed id ("ParagraphStyle/…", "Color/…") or is an
    object id ("u1a2") named by a reference attribute, and `type="object"`
    property elements;
  - every part validates with jing against the IDML schemas.

    check-corpus-packages.py ARDIX CORPUS_DIR SCHEMAS_DIR [--sample N] [FOLDER/NAME ...]

Without names every document of the corpus folders below is converted; with
--sample N only the N smallest of each folder (a fixed sample that keeps
every format and fits the test run; the whole corpus takes most of an hour
under the sanitizers). Exits 77 (skipped) without the corpus, 1 when any
document fails."""

import concurrent.futures
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from idml_jing import jing_errors  # noqa: E402
from package_listing import EDITIONS  # noqa: E402


# Corpus documents that no edition converts: locked without their password
# (given in the manifest; a conversion at once has no way to ask for it) or
# damaged on purpose. They must fail cleanly and write no package.
DAMAGED = re.compile(r"damaged|broken|corrupt|truncated|malformed", re.IGNORECASE)

# Corpus folders whose documents no edition opens, with the reason: their
# conversion must fail cleanly and write nothing.
REFUSED_FOLDERS = {
    "afdesign": "Affinity Designer documents keep zlib bodies that the Affinity Publisher reader refuses",
    "eps": "EPS is written by the page exports, and no edition opens it",
}

# Single documents that the reader of their format refuses by design.
REFUSED_DOCUMENTS = {
    "pub/libmspub-2.0-origami.pub": "Publisher reads formats from Publisher 2002 on",
    "pub/libmspub-8.0-test97.pub": "Publisher reads formats from Publisher 2002 on",
    "pub/libmspub-9.0-text-format.pub": "Publisher reads formats from Publisher 2002 on",
}

# Attributes whose value is a plain object id ("u1f") of another element.
ID_REFERENCES = {
    "ParentStory", "NextTextFrame", "PreviousTextFrame", "ItemLayer", "AppliedMaster",
    "OverriddenMasterPageItem", "Source", "SourceText", "DestinationText", "XMLContent",
    "ParentTopic", "ReferencedTopic", "SourcePageItem", "Hyperlink", "Destination",
    "AppliedTOCStyle", "ObjectStyle", "ColorGroupSwatch", "SwatchItemRef",
}

OBJECT_ID = re.compile(r"^u[0-9a-f]+$")


def refusable_documents(corpus):
    """The corpus paths that the manifest gives a password or calls damaged."""
    refusable = set()
    path = os.path.join(corpus, "MANIFEST.tsv")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as handle:
            for line in handle.read().splitlines()[1:]:
                columns = line.split("\t")
                if len(columns) >= 9 and (columns[7] != "-" or DAMAGED.search(columns[8])):
                    refusable.add(columns[0])
    return refusable


def package_elements(archive):
    """(part, element) for every element of every XML part."""
    for part in archive.namelist():
        if part.endswith(".xml") and not part.startswith("META-INF/"):
            root = ET.fromstring(archive.read(part))
            for element in root.iter():
                yield part, element


def check_ids(archive):
    """Problems with the package's Self values and references."""
    problems = []
    owners = {}
    elements = list(package_elements(archive))
    for part, element in elements:
        value = element.get("Self")
        if value is None:
            continue
        if value in owners:
            problems.append(f"Self {value!r} of {element.tag} in {part} also names a "
                            f"{owners[value][1]} in {owners[value][0]}")
        else:
            owners[value] = (part, element.tag)
    kinds = {value.split("/", 1)[0] for value in owners if "/" in value}

    def dangling(part, element, name, value):
        if value in ("n", "") or value in owners:
            return
        problems.append(f"{element.tag} in {part}: {name}={value!r} names no element")

    for part, element in elements:
        for name, value in element.attrib.items():
            if name in ("Self", "Name", "Contents") or name.startswith("{"):
                continue
            if "/" in value and value.split("/", 1)[0] in kinds and not value.startswith("$ID/"):
                dangling(part, element, name, value)
            elif name in ID_REFERENCES and OBJECT_ID.match(value):
                dangling(part, element, name, value)
        if element.get("type") == "object" and element.text:
            dangling(part, element, "(object)", element.text.strip())
    return problems


def convert(program, edition, document, folder):
    """Converts a copy of the document in its own folder: (exit, packages)."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, os.path.basename(document))
    shutil.copyfile(document, copy)
    run = subprocess.run([program, "--edition", edition, "-convertToIDML", copy], capture_output=True,
                         text=True, errors="replace", timeout=1800)
    packages = glob.glob(os.path.join(folder, "**", "*.idml"), recursive=True)
    packages = [path for path in packages if os.path.abspath(path) != os.path.abspath(copy)]
    return run.returncode, packages, run.stderr


def check_document(program, corpus, schemas, relative, refusable, work):
    """The problems of one document's conversion, as lines; None when the
    document was refused as expected."""
    folder_name, name = relative.split("/", 1)
    edition = EDITIONS.get(folder_name, "evrith")
    folder = os.path.join(work, relative.replace("/", "_"))
    status, packages, stderr = convert(program, edition, os.path.join(corpus, relative), folder)
    if status != 0 or len(packages) != 1:
        refused = folder_name in REFUSED_FOLDERS or relative in REFUSED_DOCUMENTS
        if (refusable or refused) and status != 0 and not packages:
            return None
        last = stderr.strip().splitlines()[-1:] if stderr.strip() else []
        return [f"{edition} -convertToIDML answered {status} and wrote {len(packages)} packages {last}"]
    reason = REFUSED_FOLDERS.get(folder_name) or REFUSED_DOCUMENTS.get(relative)
    if reason:
        return [f"converted, although {reason}"]
    problems = []
    try:
        with zipfile.ZipFile(packages[0]) as archive:
            problems += check_ids(archive)
            if schemas is not None:
                for prefix, messages in sorted(jing_errors(schemas, archive, folder + "-parts").items()):
                    problems += [f"jing {prefix}: {message}" for message in sorted(messages)]
    except (zipfile.BadZipFile, ET.ParseError) as error:
        problems.append(f"unreadable package: {error}")
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(folder + "-parts", ignore_errors=True)
    return problems


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 2
    program, corpus, schemas = sys.argv[1], sys.argv[2], sys.argv[3]
    names = sys.argv[4:]
    sample = None
    if names[:1] == ["--sample"] and len(names) > 1:
        sample, names = int(names[1]), names[2:]
    if not os.path.isdir(corpus):
        print(f"SKIP: no corpus at {corpus}")
        return 77
    if shutil.which("jing") is None or not os.path.isdir(schemas):
        print("jing or the schemas are missing: parts not validated")
        schemas = None
    refusable = refusable_documents(corpus)
    if names:
        documents = names
    else:
        documents = []
        for folder in list(EDITIONS) + list(REFUSED_FOLDERS):
            paths = sorted((path for path in glob.glob(os.path.join(corpus, folder, "*")) if os.path.isfile(path)),
                           key=lambda path: (os.path.getsize(path), path))
            documents += [os.path.relpath(path, corpus) for path in paths[:sample]]
        documents.sort()
    workers = int(os.environ.get("ARDIX_CHECK_JOBS", "2"))
    # fontconfig and the C library keep what they load for the life of the
    # process; a sanitizer build would report that as a leak and fail.
    suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lsan-fontconfig.supp")
    os.environ.setdefault("LSAN_OPTIONS", "suppressions=" + os.path.abspath(suppressions))
    work = tempfile.mkdtemp()
    failed = 0
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(workers, 1)) as pool:
            jobs = {document: pool.submit(check_document, program, corpus, schemas, document,
                                          document in refusable, work)
                    for document in documents}
            for document, job in jobs.items():
                problems = job.result()
                if problems is None:
                    print(f"{document}: refused, as expected, without a package")
                elif problems:
                    failed += 1
                    for problem in problems[:10]:
                        print(f"FAIL {document}: {problem}")
                    if len(problems) > 10:
                        print(f"FAIL {document}: … and {len(problems) - 10} more")
                else:
                    print(f"{document}: unique ids, references resolve, schema-valid")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"{len(documents) - failed} of {len(documents)} documents give valid packages")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
