#!/usr/bin/env bash
# Glyph matching benchmark (not a test): converts the glyph fixture of the
# PDF content tests (a cairo-drawn page in DejaVu Sans, DejaVu Serif and a
# URW OpenType face whose glyphs no table names, so that each code is
# identified by comparing its picture with the installed font's glyphs)
# ROUNDS times with unknown-glyph checking on, and prints the seconds, the
# embedded glyphs compared and the pixel comparisons per second.
#
# Usage, from the repository root:
#   bash bench/glyph_matching_benchmark.sh [ROUNDS]   (default 5)
#
# Uses the sanitizer build of the content tests (the release build has no
# tests), so its figures compare runs of this script, not products. Needs
# qpdf, fix-qdf and pdftotext.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds="${1:-5}"
cmake --preset asan >/dev/null
cmake --build --preset asan --target ardix_pdf_content_tests >/dev/null
ARDIX_GLYPH_BENCHMARK="$rounds" build/asan/ardix_pdf_content_tests \
  --gtest_filter='GlyphFixture.Benchmark' --gtest_brief=1 2>&1 | grep -E 'conversions|FAILED|Skipped' || true
