"""Schema checks of written IDML packages with jing: each part against its
RELAX NG schema of the shared IDML reference, DOMVersion set to the schemas'
21.5 so that packages of every target version validate."""

import os
import re
import subprocess
import zipfile

# The parts of a package and the schema each is checked against.
PACKAGE_PARTS = [
    ("designmap.xml", "designmap.rnc"),
    ("Spreads/", "Spreads/Spread.rnc"),
    ("MasterSpreads/", "MasterSpreads/MasterSpread.rnc"),
    ("Stories/", "Stories/Story.rnc"),
    ("Resources/Fonts.xml", "Resources/Fonts.rnc"),
    ("Resources/Graphic.xml", "Resources/Graphic.rnc"),
    ("Resources/Preferences.xml", "Resources/Preferences.rnc"),
    ("Resources/Styles.xml", "Resources/Styles.rnc"),
    ("XML/BackingStory.xml", "XML/BackingStory.rnc"),
    ("XML/Mapping.xml", "XML/Mapping.rnc"),
]

SPREAD_PARTS = PACKAGE_PARTS[1:3]

# Validates every schema's files in one Java VM (falls back to jing itself).
JING_BATCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "jing-batch.sh")


def jing_errors(schemas, package, folder, parts=PACKAGE_PARTS):
    """The kinds of schema errors of the parts, by part prefix: quoted names
    are masked so that one kind of error counts once. `package` is a path or
    an open ZipFile; the parts are written below `folder`."""
    archive = package if isinstance(package, zipfile.ZipFile) else zipfile.ZipFile(package)
    errors = {}
    try:
        command = [JING_BATCH]
        prefixes = {}  # each written file's part prefix
        for prefix, schema in parts:
            files = []
            for part in archive.namelist():
                if part.startswith(prefix) and part.endswith(".xml"):
                    text = archive.read(part).decode("utf-8", "replace")
                    text = re.sub(r'DOMVersion="[^"]*"', 'DOMVersion="21.5"', text, count=1)
                    target = os.path.join(folder, part)
                    os.makedirs(os.path.dirname(target), exist_ok=True)
                    with open(target, "w", encoding="utf-8") as handle:
                        handle.write(text)
                    files.append(target)
                    prefixes[target] = prefix
            if files:
                command += ["-c", os.path.join(schemas, schema)] + files
        if prefixes:
            run = subprocess.run(command, capture_output=True, text=True)
            for line in run.stdout.splitlines():
                match = re.match(r"(.*?):\d+:\d+: (?:error|fatal): (.*)", line)
                if match and match.group(1) in prefixes:
                    errors.setdefault(prefixes[match.group(1)], set()).add(
                        re.sub(r'"[^"]*"', '""', match.group(2)))
    finally:
        if archive is not package:
            archive.close()
    return errors
