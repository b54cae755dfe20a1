#!/usr/bin/env python3
"""Prints, as one JSON document, what independent tools see of a PDF's
annotations, links, named destinations, outline and form fields:

  annotations  per page, each of the page's /Annots (qpdf --json): object
               number (0 inline), subtype, rect, /Contents, /T, /IRT object
  uris         [page, uri] of pdfinfo -url
  dests        {name: page} of pdfinfo -dests
  outline      [title, depth, page] of mutool show FILE outline, in order
  fields       [fieldtype, fullname, value, object] of qpdf's acroform listing

A tool that is missing or fails leaves its part out.
"""

import json
import re
import shutil
import subprocess
import sys


def run(args):
    try:
        result = subprocess.run(args, capture_output=True, check=False, timeout=120)
    except (OSError, subprocess.TimeoutExpired):
        return None
    if result.returncode not in (0, 3):
        return None
    return result.stdout.decode("utf-8", "replace")


def text(value):
    if isinstance(value, str) and value.startswith("u:"):
        return value[2:]
    if isinstance(value, str) and value.startswith("b:"):
        try:
            return bytes.fromhex(value[2:]).decode("latin-1")
        except ValueError:
            return ""
    return None


def number_of(reference):
    match = re.match(r"^(\d+) \d+ R$", reference) if isinstance(reference, str) else None
    return int(match.group(1)) if match else None


def annotations(path):
    output = run(["qpdf", "--json", "--json-key=pages", "--json-key=qpdf", path])
    if output is None:
        return None
    document = json.loads(output)
    objects = document["qpdf"][1]

    def resolve(value, depth=0):
        number = number_of(value)
        if number is not None and depth < 16:
            for key, entry in objects.items():
                if key.startswith("obj:%d " % number):
                    held = entry.get("value", entry.get("stream", {}).get("dict"))
                    return resolve(held, depth + 1)
            return None
        return value

    pages = []
    for page in document["pages"]:
        page_dictionary = resolve(page["object"]) or {}
        annots = resolve(page_dictionary.get("/Annots")) or []
        listed = []
        seen = set()
        for entry in annots if isinstance(annots, list) else []:
            number = number_of(entry)
            if number is not None and number in seen:
                continue
            if number is not None:
                seen.add(number)
            dictionary = resolve(entry)
            if not isinstance(dictionary, dict):
                continue
            rect = resolve(dictionary.get("/Rect")) or []
            rect = [resolve(value) for value in rect] if isinstance(rect, list) else []
            listed.append({
                "object": number or 0,
                "subtype": resolve(dictionary.get("/Subtype")) or "",
                "rect": rect if len(rect) == 4 and all(isinstance(v, (int, float)) for v in rect) else None,
                "contents": text(resolve(dictionary.get("/Contents"))),
                "title": text(resolve(dictionary.get("/T"))),
                "irt": number_of(dictionary.get("/IRT")) or 0,
            })
        pages.append(listed)
    return pages


def uris(path):
    output = run(["pdfinfo", "-url", path])
    if output is None:
        return None
    found = []
    for line in output.splitlines()[1:]:
        match = re.match(r"^\s*(\d+)\s+Annotation\s+(.*)$", line)
        if match:
            found.append([int(match.group(1)), match.group(2)])
    return found


def dests(path):
    output = run(["pdfinfo", "-dests", path])
    if output is None:
        return None
    found = {}
    for line in output.splitlines()[1:]:
        match = re.match(r'^\s*(\d+)\s+\[.*\]\s+"(.*)"$', line)
        if match and match.group(2) not in found:
            found[match.group(2)] = int(match.group(1))
    return found


def outline(path):
    if shutil.which("mutool") is None:
        return None
    output = run(["mutool", "show", path, "outline"])
    if output is None:
        return None
    found = []
    for line in output.splitlines():
        match = re.match(r'^[|+-](\t+)"(.*)"\t(.*)$', line)
        if not match:
            continue
        page = re.match(r"^#page=(\d+)", match.group(3))
        found.append([match.group(2), len(match.group(1)) - 1, int(page.group(1)) if page else 0])
    return found


def fields(path):
    output = run(["qpdf", "--json", "--json-key=acroform", path])
    if output is None:
        return None
    listed = []
    for field in json.loads(output).get("acroform", {}).get("fields", []):
        value = field.get("value")
        value = text(value) if text(value) is not None else (value[1:] if isinstance(value, str) and value.startswith("/") else "")
        listed.append([field.get("fieldtype") or "", field.get("fullname") or "", value,
                       number_of(field.get("object")) or 0])
    return listed


def main():
    path = sys.argv[1]
    listing = {}
    for name, reader in (("annotations", annotations), ("uris", uris), ("dests", dests),
                         ("outline", outline), ("fields", fields)):
        try:
            value = reader(path)
        except (ValueError, KeyError, IndexError, TypeError):
            value = None
        if value is not None:
            listing[name] = value
    json.dump(listing, sys.stdout)


if __name__ == "__main__":
    main()
