#!/usr/bin/env bash
# Photoshop conversion benchmark (not a test): ImageMagick makes a layered
# Photoshop document of SIZE x SIZE pixels (default 8000) as a psd and a
# psb; each is converted to IDML by the optimised build of evrith and to
# TIFF by ImageMagick's convert in the same run, printing seconds and peak
# memory of both.
#
# Usage, from the repository root:
#   bash bench/photoshop_benchmark.sh [SIZE]
#
# Needs the release build of evrith (built when missing), ImageMagick's
# convert and GNU time (/usr/bin/time). EVRITH_BINARY names another build.
# ImageMagick's resource policy (policy.xml) must allow the size: Debian's
# default disk and memory limits refuse 8000 x 8000 layered files.
set -euo pipefail
cd "$(dirname "$0")/.."
size="${1:-8000}"
evrith="${EVRITH_BINARY:-build/release/evrith}"
if [ ! -x "$evrith" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target ardix
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

# A white background and two layers, a quarter and a tenth of the image.
quarter=$((size / 4))
tenth=$((size / 10))
if ! convert \( -size "${size}x${size}" xc:white \) \
  \( -size "${quarter}x${quarter}" plasma: -set page "+${tenth}+${tenth}" \) \
  \( -size "${tenth}x${tenth}" xc:blue -set page "+$((size / 2))+$((size / 2))" \) \
  -depth 8 "$work/layers.psd"; then
  echo "ImageMagick could not make a ${size} x ${size} document (see its resource policy)" >&2
  exit 1
fi
convert "$work/layers.psd" "PSB:$work/layers-large.psb"

printf "%-18s %9s | %-7s %8s %9s | %8s %9s\n" file "kB" evrith seconds "peak MiB" convert "peak MiB"
for file in "$work/layers.psd" "$work/layers-large.psb"; do
  name="$(basename "$file")"
  read -r convert_seconds convert_kb convert_status < <(measure "$evrith" -convertToIDML "$file")
  read -r magick_seconds magick_kb _ < <(measure convert "$file" "$work/${name%.*}.tif")
  outcome="ok"
  [ "$convert_status" -eq 0 ] || outcome="failed"
  printf "%-18s %9d | %-7s %8s %9d | %8s %9d\n" "$name" "$(( $(stat -c %s "$file") / 1024 ))" \
    "$outcome" "$convert_seconds" "$((convert_kb / 1024))" "$magick_seconds" "$((magick_kb / 1024))"
done
