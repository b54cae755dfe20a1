#!/usr/bin/env bash
# Bilevel image benchmark (not a test): makes a full page of 1-bit Group 4
# (CCITT) image data at 600 dpi with ImageMagick, wraps it into two one-page
# PDFs (an image mask painted in a fill colour, and a 1-bit DeviceGray
# image) and converts each with the optimised build, beside pdfimages -tiff
# on the same file, RUNS times each, one after the other (paired, since the
# machine may be shared). Prints the medians of both programs' seconds, CPU
# seconds and peak memory, the ratio of the CPU medians, and the extracted
# image's size and bits per sample (tiffinfo). Then each page is exported
# as PNG at the same resolution with dsconvert, beside mutool draw, with the
# same figures. Nothing is committed; the page is made at run time.
#
# Usage, from the repository root:
#   bash bench/bilevel_benchmark.sh [DPI] [RUNS]      (defaults 600 and 7)
#
# Needs the release build, ImageMagick's convert, python3, pdfimages,
# tiffinfo, mutool and GNU time (/usr/bin/time). ARDIX_BINARY and
# DSCONVERT_BINARY name other builds.
set -euo pipefail
cd "$(dirname "$0")/.."
dpi="${1:-600}"
runs="${2:-7}"
for tool in convert pdfimages tiffinfo python3; do
  command -v "$tool" >/dev/null || { echo "bilevel benchmark: $tool is missing, skipped"; exit 0; }
done
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# "seconds cpu-seconds peak-kilobytes exit-status" of CMD...; the CPU time
# from perf's task clock where perf is installed (GNU time counts in 10 ms
# steps, as long as pdfimages takes here).
measure() {
  local status=0
  if command -v perf >/dev/null; then
    perf stat -x, -e task-clock -o "$work/stat" /usr/bin/time -f "%e %U %S %M" -o "$work/time" \
      "$@" >/dev/null 2>&1 || status=$?
  else
    /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1 || status=$?
  fi
  awk -v status="$status" -v stat="$work/stat" '
    BEGIN { while ((getline line < stat) > 0) if (line ~ /task-clock/) { split(line, f, ","); ms = f[1] } }
    { printf "%s %.3f %s %s\n", $1, (ms != "" ? ms / 1000 : $2 + $3), $4, status }' "$work/time"
  rm -f "$work/stat"
}

# The median of each column of the lines on standard input.
medians() {
  python3 -c '
import statistics, sys
rows = [line.split() for line in sys.stdin if line.strip()]
print(" ".join(str(statistics.median_low(float(row[i]) for row in rows)) for i in range(len(rows[0]))))'
}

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

printf "%-8s %6s %6s | %8s %8s %9s | %8s %8s %9s | %9s | %s\n" \
  kind dpi pixels ardix cpu "peak MiB" pdfimages cpu "peak MiB" "cpu ratio" "extracted image"
for kind in stencil gray; do
  flag=""
  [ "$kind" = stencil ] && flag="--stencil"
  mkdir -p "$work/$kind"
  python3 bench/make_bilevel_pdf.py "$work/page.tif" "$work/$kind/page.pdf" --dpi "$dpi" $flag
  status=0
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$work/$kind"/page_idml "$work/$kind"/pi*
    read -r a_seconds a_cpu a_kb a_status < <(measure "$ardix" -convertToIDML "$work/$kind/page.pdf")
    read -r t_seconds t_cpu t_kb _ < <(measure pdfimages -tiff "$work/$kind/page.pdf" "$work/$kind/pi")
    [ "$a_status" -eq 0 ] || status="$a_status"
    echo "$a_seconds $a_cpu $a_kb $t_seconds $t_cpu $t_kb"
  done >"$work/runs"
  read -r ardix_seconds ardix_cpu ardix_kb tool_seconds tool_cpu tool_kb < <(medians <"$work/runs")
  image="$(find "$work/$kind" -path '*Extracted Images*' -name '*.tif' | head -1)"
  facts="none"
  if [ -n "$image" ]; then
    facts="$(tiffinfo "$image" 2>/dev/null | awk '
      /Image Width:/ { w = $3; h = $6 } /Bits\/Sample:/ { b = $2 } /Compression Scheme:/ { c = $3 }
      END { printf "%sx%s, %s bit, %s", w, h, b, c }'), $(stat -c %s "$image") bytes"
  fi
  [ "$status" -eq 0 ] || facts="failed ($status)"
  printf "%-8s %6s %6s | %8.2f %8.3f %9d | %8.2f %8.3f %9d | %9s | %s\n" "$kind" "$dpi" \
    "${width}x${height}" "$ardix_seconds" "$ardix_cpu" "$((${ardix_kb%.*} / 1024))" \
    "$tool_seconds" "$tool_cpu" "$((${tool_kb%.*} / 1024))" "$(ratio "$ardix_cpu" "$tool_cpu")" "$facts"
done

# The pages drawn: dsconvert's PNG export beside mutool draw's.
dsconvert="${DSCONVERT_BINARY:-$(dirname "$ardix")/dsconvert}"
if command -v mutool >/dev/null && [ -x "$dsconvert" ]; then
  echo
  printf "%-8s %6s | %8s %8s %9s | %8s %8s %9s | %9s\n" kind dpi dsconvert cpu "peak MiB" \
    mutool cpu "peak MiB" "cpu ratio"
  for kind in stencil gray; do
    for ((run = 0; run < runs; ++run)); do
      rm -rf "$work/$kind/png" "$work/$kind/mutool" && mkdir -p "$work/$kind/png" "$work/$kind/mutool"
      read -r a_seconds a_cpu a_kb _ < <(measure "$dsconvert" "$work/$kind/page.pdf" --type png \
        --out "$work/$kind/png" --resolution "$dpi")
      read -r m_seconds m_cpu m_kb _ < <(measure mutool draw -q -r "$dpi" -o "$work/$kind/mutool/p.png" \
        "$work/$kind/page.pdf")
      echo "$a_seconds $a_cpu $a_kb $m_seconds $m_cpu $m_kb"
    done >"$work/runs"
    read -r a_seconds a_cpu a_kb m_seconds m_cpu m_kb < <(medians <"$work/runs")
    printf "%-8s %6s | %8.2f %8.3f %9d | %8.2f %8.3f %9d | %9s\n" "$kind" "$dpi" "$a_seconds" \
      "$a_cpu" "$((${a_kb%.*} / 1024))" "$m_seconds" "$m_cpu" "$((${m_kb%.*} / 1024))" \
      "$(ratio "$a_cpu" "$m_cpu")"
  done
fi
