#!/usr/bin/env python3
"""Puts a test program's sources into unity batches that can be compiled
together: two files that define the same name at file scope (a helper in an
anonymous namespace, a constant, a type, a macro) never share a batch.

Usage: unity_groups.py BATCH_SIZE OUTPUT SOURCE...

Writes OUTPUT as CMake code that sets the UNITY_GROUP property of each
source. The names are read from the text: lines that begin at column 0 and
define something, which is how the tests are written; a name it misses shows
as a compile error of the batch, and a name it takes too many only makes one
more batch.
"""

import re
import sys

IDENTIFIER = r"[A-Za-z_]\w*"
# Lines at column 0 that are not definitions of a file-scope name.
SKIPPED = re.compile(r"^([A-Z][A-Z0-9_]*\(|namespace\b|}|#include|//|/\*|\*|template\b|return\b|if\b|for\b|while\b|extern\b)")
DEFINITIONS = [
    re.compile(r"^#\s*define\s+(" + IDENTIFIER + ")"),
    re.compile(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(" + IDENTIFIER + r")\b(?!\s*;)"),
    re.compile(r"^using\s+(" + IDENTIFIER + r")\s*="),
    re.compile(r"^typedef\b.*?\b(" + IDENTIFIER + r")\s*;"),
    # A function: the last name before the first "(" of the line.
    re.compile(r"^[^=(;]*?\b(" + IDENTIFIER + r")\s*\("),
    # A variable or constant: the name before "=", "{" or "[".
    re.compile(r"^[^=(;{]*?\b(" + IDENTIFIER + r")\s*(?:=|\{|\[)"),
]
# A using-declaration brings in a name defined elsewhere: two files may both
# declare it, but not one declare it and the other define its own.
USING = re.compile(r"^using\s+(?!namespace\b)[\w:]*::(" + IDENTIFIER + r")\s*;")
# A namespace alias hides a name of the same spelling that another file of
# the batch uses unqualified (a class of a header, say); the same alias in two
# files is allowed.
# The enumerators of an unscoped enum are file-scope names too.
UNSCOPED_ENUM = re.compile(r"^(?:typedef\s+)?enum\b(?!\s+class\b|\s+struct\b)[^;]*$")
ENUMERATOR = re.compile(r"^\s+(" + IDENTIFIER + r")\s*(?:=|,|$)")
ALIAS = re.compile(r"^namespace\s+(" + IDENTIFIER + r")\s*=\s*([\w:]+)\s*;")
KEYWORDS = {"operator", "const", "constexpr", "static", "inline", "auto", "void", "int"}


def names_of(path):
    """The names a file defines at file scope, those it takes in with a
    using-declaration, its namespace aliases and every name it spells."""
    defined, used, aliases = set(), set(), {}
    with open(path, encoding="utf-8", errors="replace") as source:
        text = source.read()
    in_enum = False
    for line in text.splitlines():
        if in_enum:
            if line.startswith("}"):
                in_enum = False
            else:
                found = ENUMERATOR.match(line)
                if found:
                    defined.add(found.group(1))
                continue
        if UNSCOPED_ENUM.match(line) and "}" not in line:
            in_enum = True
        found = ALIAS.match(line)
        if found:
            aliases[found.group(1)] = found.group(2).lstrip(":")
            continue
        if not line or line[0].isspace() or SKIPPED.match(line):
            continue
        found = USING.match(line)
        if found:
            used.add(found.group(1))
            continue
        for pattern in DEFINITIONS:
            found = pattern.match(line)
            if found and found.group(1) not in KEYWORDS:
                defined.add(found.group(1))
                break
    return defined, used, aliases, set(re.findall(IDENTIFIER, text))


def aliases_clash(aliases, other_aliases, other_tokens):
    """Whether one file's namespace aliases hide a name the other spells."""
    return any(other_aliases.get(name) != target and name in other_tokens
               for name, target in aliases.items())


def main():
    size = max(1, int(sys.argv[1]))
    output = sys.argv[2]
    batches = []  # [defined, used, files as (aliases, tokens)]
    groups = []
    for path in sys.argv[3:]:
        defined, used, aliases, tokens = names_of(path)
        for index, batch in enumerate(batches):
            if (len(batch[2]) < size and not (defined & (batch[0] | batch[1]))
                    and not (used & batch[0])
                    and not any(aliases_clash(aliases, a, t) or aliases_clash(a, aliases, tokens)
                                for a, t in batch[2])):
                batch[0] |= defined
                batch[1] |= used
                batch[2].append((aliases, tokens))
                break
        else:
            index = len(batches)
            batches.append([defined, used, [(aliases, tokens)]])
        groups.append((path, index))
    with open(output, "w", encoding="utf-8") as out:
        for path, index in groups:
            out.write(f'set_source_files_properties("{path}" PROPERTIES UNITY_GROUP "batch{index}")\n')


if __name__ == "__main__":
    main()
