#!/usr/bin/env bash
# Runs scripts/check-layers.sh on a temporary copy of a few files: the clean
# copy must pass, and each planted include must make it fail and be named in
# its report.
set -euo pipefail
cd "$(dirname "$0")/.."

files=(
  platform/MainBundle.h
  engine/foundation/zip/VKZipEntry.cpp
  engine/model/VKObjectID.cpp
  engine/model/VKObjectID_test.cpp
  engine/fonts_colours/colours/VKColor.cpp
  engine/readers/idml/VKRecognizeIDML.cpp
  engine/readers/quark/VKQuarkHeader.h
  engine/idml_writer/IDMLWriter.cpp
  views/DVPageViews.cpp
  bridge/facade/VKReaderTable.cpp
  app/shell/FileValidator.cpp
  app/glyphs/FontAndGlyphPairs_test.cpp
)
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

copyTree() {
  local copied
  rm -rf "$scratch/tree"
  for copied in "${files[@]}"; do
    mkdir -p "$scratch/tree/$(dirname "$copied")"
    cp "$copied" "$scratch/tree/$copied"
  done
}

copyTree
if ! bash scripts/check-layers.sh "$scratch/tree" >"$scratch/out" 2>&1; then
  cat "$scratch/out"
  echo "FAIL: the clean copy breaks the layer rules"
  exit 1
fi

# file | planted line
plants=(
  'engine/model/VKObjectID.cpp|#include "engine/fonts_colours/colours/VKColor.h"'
  'engine/foundation/zip/VKZipEntry.cpp|#include "engine/model/VKObjectID.h"'
  'engine/fonts_colours/colours/VKColor.cpp|#include "app/shell/FileValidator.h"'
  'engine/model/VKObjectID.cpp|#include "testing/SharedFiles.h"'
  'engine/model/VKObjectID.cpp|#include <gtest/gtest.h>'
  'engine/foundation/zip/VKZipEntry.cpp|#include <png.h>'
  'app/shell/FileValidator.cpp|#include <cairo.h>'
  'engine/model/VKObjectID.cpp|#include "VKObjectID.h"'
  # Siblings stay siblings: a reader includes no other reader, the writer
  # no reader, views no writer.
  'engine/readers/idml/VKRecognizeIDML.cpp|#include "engine/readers/quark/VKQuarkHeader.h"'
  'engine/idml_writer/IDMLWriter.cpp|#include "engine/readers/idml/VKRecognizeIDML.h"'
  'views/DVPageViews.cpp|#include "engine/idml_writer/IDMLWriter.h"'
  # The writer and the views build on the model and the services below the
  # PDF reader, not on any part of it, and the writer reads no images.
  'engine/idml_writer/IDMLWriter.cpp|#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"'
  'engine/idml_writer/IDMLWriter.cpp|#include "engine/pdf/file/document/VKPDFContext.h"'
  'engine/idml_writer/IDMLWriter.cpp|#include "engine/images/VKImage.h"'
  'views/DVPageViews.cpp|#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"'
  'views/DVPageViews.cpp|#include "engine/pdf/content/text/VKPDFGlyphAnalysis.h"'
  'views/DVPageViews.cpp|#include "engine/export/EPSWriter.h"'
  # The model knows neither the views that draw it nor the bridge.
  'engine/model/VKObjectID.cpp|#include "views/DVPageViews.h"'
  'engine/model/VKObjectID.cpp|#include "bridge/facade/VKReaderTable.h"'
  'engine/readers/quark/VKQuarkHeader.h|#include <gtest/gtest.h>'
  # The application, its tests too, reaches the PDF reader through the
  # bridge only.
  'app/shell/FileValidator.cpp|#include "engine/pdf/file/security/VKPDFAuthenticate.h"'
  'app/glyphs/FontAndGlyphPairs_test.cpp|#include "engine/pdf/content/glyphs/VKGlyphConversion.h"'
)
failures=0
for plant in "${plants[@]}"; do
  file="${plant%%|*}"
  line="${plant#*|}"
  copyTree
  printf '%s\n' "$line" >>"$scratch/tree/$file"
  if bash scripts/check-layers.sh "$scratch/tree" >"$scratch/out" 2>&1; then
    echo "FAIL: $file with '$line' passed"
    failures=$((failures + 1))
  elif ! grep -q "^$file:" "$scratch/out"; then
    cat "$scratch/out"
    echo "FAIL: $file with '$line' failed without naming the file"
    failures=$((failures + 1))
  fi
done
# Tests are told by a testing/ folder or a _test name, not by a name that
# merely says Test: file | expected outcome of a helper including GoogleTest.
helpers=(
  'engine/model/VKObjectIDTestHelpers.h|fail'
  'engine/model/testing/VKObjectIDHelpers.h|pass'
  'engine/model/VKObjectIDHelpers_test.h|pass'
)
for helper in "${helpers[@]}"; do
  file="${helper%%|*}"
  expected="${helper#*|}"
  copyTree
  mkdir -p "$scratch/tree/$(dirname "$file")"
  printf '#include <gtest/gtest.h>\n' >"$scratch/tree/$file"
  if bash scripts/check-layers.sh "$scratch/tree" >"$scratch/out" 2>&1; then outcome=pass; else outcome=fail; fi
  if [ "$outcome" != "$expected" ]; then
    cat "$scratch/out"
    echo "FAIL: a helper at $file including GoogleTest should $expected"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "check-layers: clean copy passes, ${#plants[@]} planted includes fail"
