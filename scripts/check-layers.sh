#!/usr/bin/env bash
# Checks every source file's includes against the layer order: a folder may
# include its own headers and those its row allows (the layers below it,
# never above, and never a sibling: a reader includes no other reader, the
# writer no reader and nothing of the PDF reader, views no writer and no
# PDF reading), and third-party headers only in
# platform/ and the named adapters. Tests (files named *_test.* and files in
# a testing/ folder) may in addition include testing/, GoogleTest and the
# libraries their row names after "test:"; the PDF tests may include the
# whole PDF reader. Prints each include that breaks a rule and fails when
# there is one.
#
# Usage: scripts/check-layers.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail

root="${1:-$(dirname "$0")/..}"
cd "$root"

# Layers, lowest first. A folder may include what the folder in the second
# column may (with its own rows above it), plus the prefixes after it; "-"
# starts from nothing. A prefix ending in "*/" stands for the file's own
# folder at that place (each reader its own folder, not its siblings'); one
# starting with "test:" is allowed in tests only. A file belongs to the
# longest folder prefix that matches it.
#
# folder                  builds on               and may also include
LAYERS='
platform/                 -                       platform/
engine/foundation/        platform/               engine/foundation/
engine/model/             engine/foundation/      engine/model/
engine/fonts_colours/     engine/model/           engine/fonts_colours/
engine/export/            engine/fonts_colours/   engine/export/
engine/pdf/file/          engine/export/          engine/pdf/file/
engine/images/            engine/pdf/file/        engine/images/
engine/pdf/content/       engine/pdf/file/        engine/pdf/content/
engine/pdf/reconstruct/   engine/pdf/content/     engine/pdf/reconstruct/
engine/readers/           engine/pdf/reconstruct/ engine/readers/*/ engine/images/
engine/idml_writer/       engine/export/          engine/idml_writer/ test:engine/readers/
views/                    engine/fonts_colours/   views/ engine/images/
bridge/                   engine/pdf/reconstruct/ bridge/ views/ engine/images/ engine/readers/ engine/idml_writer/
fuzz/entry/               bridge/                 fuzz/entry/
fuzz/                     fuzz/entry/             fuzz/
app/                      fuzz/entry/             app/
testing/                  app/                    testing/
'

# Prefixes a folder may not include, its tests neither, though a layer it
# builds on holds them: the application reaches documents through the
# bridge only, never the PDF reader's own headers.
#
# folder                  may not include
BARRED='
app/                      engine/pdf/
'

# Third-party headers (a name or the start of one): the folders outside
# platform/ whose files may include them. "test:FOLDER" allows a header in
# the tests under FOLDER only, "test:" in every test. Headers not listed are
# taken for standard C, C++ or POSIX ones and are allowed everywhere. A row
# that names platform/ folders keeps the header to those inside platform/.
#
# header          allowed in
THIRD_PARTY='
zlib.h            engine/foundation/bytes/ engine/foundation/zip/ test:engine/
jpeglib.h         engine/pdf/file/codecs/ test:testing/
jerror.h          engine/pdf/file/codecs/
openjpeg.h        engine/pdf/file/codecs/
jbig2.h           engine/pdf/file/codecs/
mbedtls/          engine/pdf/file/security/
minizip/          engine/readers/idml/
zstd.h            engine/foundation/bytes/ test:engine/
nlohmann/         engine/readers/quark/ app/ui/ app/start/ app/glyphs/ test:engine/ test:app/
cairo             test:engine/pdf/
gtest/            test:
gmock/            test:
libxml/           test:engine/idml_writer/ test:engine/readers/idml/ test:bridge/
png.h
tiffio.h
gif_lib.h
unicode/
ft2build.h
freetype/
fontconfig/
harfbuzz/
hb.h
hb-
poppler
glib              app/gtk/
gio/              app/gtk/
giomm             app/gtk/
gobject/
gdk               app/gtk/
gtk               app/gtk/
curl/             platform/net/
cups/
'

# The folders whose headers are named by their path from the repository root.
PROJECT_FOLDERS='platform engine views bridge fuzz app testing'

mapfile -t files < <(find $PROJECT_FOLDERS -type f \
  \( -name '*.cpp' -o -name '*.cc' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' \) \
  2>/dev/null | sort)
if [ "${#files[@]}" -eq 0 ]; then
  echo "check-layers: no sources under $(pwd)" >&2
  exit 2
fi

{ grep -Hn '^[[:space:]]*#[[:space:]]*include' "${files[@]}" || true; } |
  awk -v layers="$LAYERS" -v barred="$BARRED" -v thirdParty="$THIRD_PARTY" \
    -v projectFolders="$PROJECT_FOLDERS" '
function startsWith(text, prefix) { return substr(text, 1, length(prefix)) == prefix }
# Tests and their helpers: a name ending in _test before its extension, or
# anything in a testing/ folder.
function isTest(file,    base) {
  base = file; sub(/.*\//, "", base); sub(/\.[^.]*$/, "", base)
  return base ~ /_test$/ || file ~ /(^|\/)testing\//
}
# A prefix of an allow-list as it stands for file: "FOLDER/*/" becomes the
# folder of the file directly under FOLDER/.
function resolved(prefix, file,    parent, rest) {
  if (substr(prefix, length(prefix) - 1) != "*/") return prefix
  parent = substr(prefix, 1, length(prefix) - 2)
  if (!startsWith(file, parent)) return ""
  rest = substr(file, length(parent) + 1)
  if (index(rest, "/") == 0) return ""
  sub(/\/.*/, "/", rest)
  return parent rest
}
function layerOf(file,    folder, best) {
  best = ""
  for (folder in allowed) if (startsWith(file, folder) && length(folder) > length(best)) best = folder
  return best
}
function report(file, line, message) {
  print file ":" line ": " message
  ++violations
}
BEGIN {
  rowCount = split(layers, rows, "\n")
  for (r = 1; r <= rowCount; ++r) {
    n = split(rows[r], cell, " ")
    if (n < 3) continue
    if (cell[2] != "-" && !(cell[2] in allowed)) {
      print "check-layers: " cell[1] " builds on " cell[2] ", which has no row above it" > "/dev/stderr"
      exit 2
    }
    list = cell[2] == "-" ? "" : allowed[cell[2]]
    for (c = 3; c <= n; ++c) list = list " " cell[c]
    allowed[cell[1]] = list
  }
  barCount = 0
  rowCount = split(barred, rows, "\n")
  for (r = 1; r <= rowCount; ++r) {
    n = split(rows[r], cell, " ")
    for (c = 2; c <= n; ++c) {
      ++barCount
      barFolder[barCount] = cell[1]
      barPrefix[barCount] = cell[c]
    }
  }
  rowCount = split(thirdParty, rows, "\n")
  for (r = 1; r <= rowCount; ++r) {
    n = split(rows[r], cell, " ")
    if (n < 1) continue
    headers[cell[1]] = ""
    for (c = 2; c <= n; ++c) headers[cell[1]] = headers[cell[1]] " " cell[c]
  }
  split(projectFolders, folderList, " ")
  for (f in folderList) project[folderList[f]] = 1
}
{
  # file:line:#include ...
  colon = index($0, ":"); file = substr($0, 1, colon - 1); rest = substr($0, colon + 1)
  colon = index(rest, ":"); line = substr(rest, 1, colon - 1); text = substr(rest, colon + 1)
  layer = layerOf(file)
  if (layer == "") {
    if (!(file in unplaced)) report(file, line, "the file lies in no folder of the layer table")
    unplaced[file] = 1
    next
  }
  test = isTest(file)
  if (match(text, /"[^"]*"/)) {
    header = substr(text, RSTART + 1, RLENGTH - 2)
    top = header; sub(/\/.*/, "", top)
    if (!(top in project)) {
      report(file, line, "includes \"" header "\": name headers by their path from the repository root")
      next
    }
    if (test && startsWith(header, "testing/")) next
    barredHere = 0
    for (b = 1; b <= barCount; ++b) {
      if (startsWith(file, barFolder[b]) && startsWith(header, barPrefix[b])) barredHere = 1
    }
    if (barredHere) {
      report(file, line, "includes " header ", which " layer " may not use (its row in BARRED)")
      next
    }
    # The PDF file and content tests read whole documents through the reader.
    if (test && startsWith(file, "engine/pdf/") && startsWith(header, "engine/pdf/")) next
    n = split(allowed[layer], prefixes, " ")
    for (p = 1; p <= n; ++p) {
      prefix = prefixes[p]
      if (startsWith(prefix, "test:")) {
        if (!test) continue
        prefix = substr(prefix, 6)
      }
      prefix = resolved(prefix, file)
      if (prefix != "" && startsWith(header, prefix)) next
    }
    report(file, line, "includes " header ", which " layer " may not use")
  } else if (match(text, /<[^>]*>/)) {
    header = substr(text, RSTART + 1, RLENGTH - 2)
    for (h in headers) {
      if (!startsWith(header, h)) continue
      # A header whose row names platform/ folders is kept to those.
      if (startsWith(file, "platform/") && index(headers[h] " ", " platform/") == 0) next
      n = split(headers[h], places, " ")
      for (p = 1; p <= n; ++p) {
        place = places[p]
        if (startsWith(place, "test:")) {
          if (test && startsWith(file, substr(place, 6))) next
        } else if (startsWith(file, place)) {
          next
        }
      }
      report(file, line, "includes <" header ">, a third-party header " layer " may not use here")
      next
    }
  }
}
END {
  if (violations > 0) {
    print violations " include(s) break the layer rules (table in scripts/check-layers.sh)"
    exit 1
  }
}
'
