#!/usr/bin/env bash
# Bilevel images stay bilevel: a US Letter page of 1-bit Group 4 (CCITT)
# image data at 600 dpi, made here with ImageMagick, is wrapped into two
# PDFs (an image mask and a 1-bit DeviceGray image) and converted; each
# extracted image must be a 1-bit LZW TIFF of the page's pixel size that
# tiffinfo and identify open, and (when PEAK_MIB is above 0) the conversion
# must peak under PEAK_MIB MiB.
#   scripts/check-bilevel-images.sh ARDIX_DIR [PEAK_MIB]
# Exits 77 (skipped) when convert, tiffinfo, identify or GNU time is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
ardix="$1/ardix"
peak_limit="${2:-0}"
# shellcheck source=scripts/check-common.sh
source scripts/check-common.sh
checkRequire convert tiffinfo identify python3 /usr/bin/time
checkWork
width=5100
height=6600
convert -size "${width}x${height}" xc:white -fill black -draw "rectangle 300,300 4800,900" \
  -draw "circle 2550,3300 2550,1650" -monochrome -define tiff:rows-per-strip="$height" \
  -compress Group4 "$work/page.tif"
failed=0
for kind in stencil gray; do
  flag=""
  [ "$kind" = stencil ] && flag="--stencil"
  mkdir -p "$work/$kind"
  python3 bench/make_bilevel_pdf.py "$work/page.tif" "$work/$kind/page.pdf" $flag
  if ! /usr/bin/time -f "%M" -o "$work/$kind/peak" "$ardix" -convertToIDML "$work/$kind/page.pdf" \
      >/dev/null 2>&1; then
    echo "FAIL $kind: the conversion failed"
    failed=1
    continue
  fi
  image="$(find "$work/$kind" -path '*Extracted Images*' -name '*.tif' | head -1)"
  if [ -z "$image" ]; then
    echo "FAIL $kind: no extracted image"
    failed=1
    continue
  fi
  info="$(tiffinfo "$image" 2>&1)"
  for expected in "Image Width: $width Image Length: $height" "Bits/Sample: 1" \
      "Compression Scheme: LZW" "Samples/Pixel: 1"; do
    if ! grep -qF "$expected" <<<"$info"; then
      echo "FAIL $kind: tiffinfo does not say \"$expected\""
      failed=1
    fi
  done
  if ! identify -format "%w %h %z\n" "$image" | grep -qx "$width $height 1"; then
    echo "FAIL $kind: identify reads $(identify -format "%w %h %z" "$image" 2>&1)"
    failed=1
  fi
  peak_mib=$(( $(tail -1 "$work/$kind/peak") / 1024 ))
  echo "$kind: $(stat -c %s "$image") bytes, peak $peak_mib MiB"
  if [ "$peak_limit" -gt 0 ] && [ "$peak_mib" -ge "$peak_limit" ]; then
    echo "FAIL $kind: peak $peak_mib MiB, not under $peak_limit MiB"
    failed=1
  fi
done
exit "$failed"
