#!/usr/bin/env bash
# Bilevel image benchmark (not a test): makes a full page of 1-bit Group 4
# (CCITT) image data at 600 dpi with ImageMagick, wraps it into two one-page
# PDFs (an image mask painted in a fill colour, and a 1-bit DeviceGray
# image) and converts each with the optimised build, beside pdfimages -tiff
# on the same file. Prints seconds and peak memory of both, their ratio, and
# the extracted image's size and bits per sample (tiffinfo). Nothing is
# committed; the page is made at run time.
#
# Usage, from the repository root:
#   bash bench/bilevel_benchmark.sh [DPI]      (default 600)
#
# Needs the release build, ImageMagick's convert, python3, pdfimages,
# tiffinfo and GNU time (/usr/bin/time). ARDIX_BINARY names another build.
set -euo pipefail
cd "$(dirname "$0")/.."
dpi="${1:-600}"
ardix="${ARDIX_BINARY:-build/release/ardix}"
for tool in convert pdfimages tiffinfo python3; do
  command -v "$tool" >/dev/null || { echo "bilevel benchmark: $tool is missing, skipped"; exit 0; }
done
if [ ! -x "$ardix" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target ardix
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. bench/measure.sh

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'
}

# A US Letter page: bars, a disc and a line of text.
width=$((dpi * 17 / 2))
height=$((dpi * 11))
convert -size "${width}x${height}" xc:white -fill black \
  -draw "rectangle $((width / 17)),$((height / 22)) $((width * 16 / 17)),$((height / 8))" \
  -draw "circle $((width / 2)),$((height / 2)) $((width / 2)),$((height / 4))" \
  -pointsize $((dpi / 3)) -draw "text $((width / 12)),$((height * 10 / 11)) 'Bilevel page'" \
  -monochrome -define tiff:rows-per-strip="$height" -compress Group4 "$work/page.tif"

printf "%-8s %6s %6s | %8s %9s | %8s %9s | %6s | %s\n" \
  kind dpi pixels ardix "peak MiB" pdfimages "peak MiB" ratio "extracted image"
for kind in stencil gray; do
  flag=""
  [ "$kind" = stencil ] && flag="--stencil"
  mkdir -p "$work/$kind"
  python3 bench/make_bilevel_pdf.py "$work/page.tif" "$work/$kind/page.pdf" --dpi "$dpi" $flag
  read -r ardix_seconds ardix_kb ardix_status < <(measure "$ardix" -convertToIDML "$work/$kind/page.pdf")
  read -r tool_seconds tool_kb _ < <(measure pdfimages -tiff "$work/$kind/page.pdf" "$work/$kind/pi")
  image="$(find "$work/$kind" -path '*Extracted Images*' -name '*.tif' | head -1)"
  facts="none"
  if [ -n "$image" ]; then
    facts="$(tiffinfo "$image" 2>/dev/null | awk '
      /Image Width:/ { w = $3; h = $6 } /Bits\/Sample:/ { b = $2 } /Compression Scheme:/ { c = $3 }
      END { printf "%sx%s, %s bit, %s", w, h, b, c }'), $(stat -c %s "$image") bytes"
  fi
  [ "$ardix_status" -eq 0 ] || facts="failed ($ardix_status)"
  printf "%-8s %6s %6s | %8s %9d | %8s %9d | %6s | %s\n" "$kind" "$dpi" "${width}x${height}" \
    "$ardix_seconds" "$((ardix_kb / 1024))" "$tool_seconds" "$((tool_kb / 1024))" \
    "$(ratio "$ardix_seconds" "$tool_seconds")" "$facts"
done
