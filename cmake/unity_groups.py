#!/usr/bin/env python3
"""Puts a test program's sources into unity batches that can be compiled
together: two files that define the same name at file scope (a helper in an
anonymous namespace, a constant, a type, a macro) never share a batch.

Usage: unity_groups.py MANIFEST OUTPUT

MANIFEST has a line per target: its name, the batch size and its sources
joined by "|", separated by tabs. Writes OUTPUT as CMake code that sets the
UNITY_GROUP property of each source, for every target in one run: one
interpreter start instead of one per target keeps the configure step short.
The names are read from the text: lines that begin at column 0 and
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
    re.compile(r"^(?:struct|class|enum(?:\s+class)?|union)\s+(" + IDENTIFIER + r")\b(?!\s*(?:;|::))"),
    re.compile(r"^using\s+(" + IDENTIFIER + r")\s*="),
    re.compile(r"^typedef\b.*?\b(" + IDENTIFIER + r")\s*;"),
    # A function: the last name before the first "(" of the line. A name
    # after "::" is a member or a namespace's own (Class::create), defined
    # once in the program whatever the batches.
    re.compile(r"^[^=(;]*?(?<!::)\b(" + IDENTIFIER + r")\s*\("),
    # A variable or constant: the name before "=", "{" or "[".
    re.compile(r"^[^=(;{]*?(?<!::)\b(" + IDENTIFIER + r")\s*(?:=|\{|\[)"),
    # A variable without an initializer ("std::mutex gMutex;"): a type, then
    # the name and ";". Declarations of a class or of a friend are not.
    re.compile(r"^(?!(?:struct|class|enum|union|friend|typedef|using)\b)[\w:<>,*& ]*?[\w>*&]\s*[*&]?\s*(?<!::)\b("
               + IDENTIFIER + r")\s*;"),
]
# A using-declaration brings in a name defined elsewhere: two files may both
# declare it, but not one declare it and the other define its own.
USING = re.compile(r"^using\s+(?!namespace\b)[\w:]*::(" + IDENTIFIER + r")\s*;")
# A namespace alias takes the name for the whole batch: another file may not
# define that name, nor name a namespace or class of that spelling in front of
# "::" unless it has the same alias. A local variable of that spelling is
# allowed (it hides the alias in its own scope); a header's global name of
# that spelling shows as a compile error of the batch.
ALIAS = re.compile(r"^namespace\s+(" + IDENTIFIER + r")\s*=\s*([\w:]+)\s*;")
QUALIFIER = re.compile(r"\b(" + IDENTIFIER + r")\s*::|\bnamespace\s+(" + IDENTIFIER + r")")
# The enumerators of an unscoped enum are file-scope names too.
UNSCOPED_ENUM = re.compile(r"^(?:typedef\s+)?enum\b(?!\s+class\b|\s+struct\b)[^;]*$")
ENUMERATOR = re.compile(r"^\s+(" + IDENTIFIER + r")\s*(?:=|,|$)")
KEYWORDS = {"operator", "const", "constexpr", "static", "inline", "auto", "void", "int", "static_assert"}


class Names:
    """What a file does to the names of its batch: the names it defines at
    file scope, those it takes in with a using-declaration, its namespace
    aliases (name: namespace) and the names it spells in front of "::" or
    after "namespace"."""

    def __init__(self, path):
        self.defined, self.used, self.aliases = set(), set(), {}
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
                        self.defined.add(found.group(1))
                    continue
            if UNSCOPED_ENUM.match(line) and "}" not in line:
                in_enum = True
            found = ALIAS.match(line)
            if found:
                self.aliases[found.group(1)] = found.group(2).lstrip(":")
                continue
            if not line or line[0].isspace() or SKIPPED.match(line):
                continue
            found = USING.match(line)
            if found:
                self.used.add(found.group(1))
                continue
            for pattern in DEFINITIONS:
                found = pattern.match(line)
                if found and found.group(1) not in KEYWORDS:
                    self.defined.add(found.group(1))
                    break
        self.qualifiers = {a or b for a, b in QUALIFIER.findall(text)}

    def takes_from(self, other):
        """Whether this file's using-declarations or aliases take a name that
        the other file defines, or an alias one it spells for something else."""
        if self.used & other.defined:
            return True
        for name, target in self.aliases.items():
            if name in other.defined or (other.aliases.get(name) != target and name in other.qualifiers):
                return True
        return False

    def clashes(self, other):
        return (bool(self.defined & other.defined) or self.takes_from(other)
                or other.takes_from(self))


def groups_of(size, paths):
    """The batch index of each source, in the order given: each goes into the
    first batch with room and no file it clashes with."""
    batches = []  # the Names of each batch's files
    groups = []
    for path in paths:
        names = Names(path)
        for index, batch in enumerate(batches):
            if len(batch) < size and not any(names.clashes(other) for other in batch):
                batch.append(names)
                break
        else:
            index = len(batches)
            batches.append([names])
        groups.append((path, index))
    return groups


def main():
    manifest, output = sys.argv[1], sys.argv[2]
    lines = []
    with open(manifest, encoding="utf-8") as targets:
        for row in targets:
            fields = row.rstrip("\n").split("\t")
            if len(fields) < 3:
                continue
            target, size, sources = fields[0], max(1, int(fields[1])), fields[2].split("|")
            for path, index in groups_of(size, [s for s in sources if s]):
                lines.append(f'set_source_files_properties("{path}" TARGET_DIRECTORY {target} '
                             f'PROPERTIES UNITY_GROUP "batch{index}")\n')
    with open(output, "w", encoding="utf-8") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
