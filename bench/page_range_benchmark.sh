#!/usr/bin/env bash
# Page range benchmark (not a test): makes a book of 352 pages at run time
# (the corpus's chelsea PDF five times, tracemonkey and TAMReview's first 13
# pages, with qpdf; nothing is committed) and exports its page PAGE alone as
# PNG with the optimised build's dsconvert (--range-from PAGE --range-to
# PAGE), beside mutool draw of that page at the same resolution, RUNS times
# each in turn. Prints the medians of both programs' CPU seconds, wall
# seconds and peak memory, and the CPU ratio.
#
# Usage, from the repository root:
#   bash bench/page_range_benchmark.sh [PAGE] [DPI] [RUNS]   (defaults 170, 72, 5)
#
# Needs the release build of dsconvert, qpdf, mutool and python3.
# DSCONVERT_BINARY names another build.
set -euo pipefail
cd "$(dirname "$0")/.."
page="${1:-170}"
dpi="${2:-72}"
runs="${3:-5}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
dsconvert="${DSCONVERT_BINARY:-build/release/dsconvert}"
for tool in qpdf mutool python3; do
  command -v "$tool" >/dev/null || { echo "page range benchmark: $tool is missing, skipped"; exit 0; }
done
if [ ! -x "$dsconvert" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target dsconvert
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. bench/peer.sh
chelsea="$corpus/pdfplumber-chelsea_pdta.pdf"
tracemonkey="$corpus/pdfjs-tracemonkey.pdf"
review="$corpus/pdfjs-TAMReview.pdf"
for file in "$chelsea" "$tracemonkey" "$review"; do
  [ -f "$file" ] || { echo "page range benchmark: $(basename "$file") is missing, skipped"; exit 0; }
done
qpdf --empty --pages "$chelsea" "$chelsea" "$chelsea" "$chelsea" "$chelsea" "$tracemonkey" \
  "$review" 1-13 -- "$work/book.pdf"
pages="$(pdfinfo "$work/book.pdf" | awk '/^Pages:/ { print $2 }')"
: >"$work/a"
: >"$work/m"
for ((run = 0; run < runs; ++run)); do
  rm -rf "$work/out" "$work/mutool" && mkdir -p "$work/out" "$work/mutool"
  timed "$dsconvert" "$work/book.pdf" --type png --out "$work/out" --range-from "$page" \
    --range-to "$page" --resolution "$dpi" >>"$work/a"
  timed mutool draw -q -r "$dpi" -o "$work/mutool/page.png" "$work/book.pdf" "$page" >>"$work/m"
done
written="$(ls "$work/out")"
for who in a m; do
  read -r cpu wall peak < <(paste <(awk '{ print $1 }' "$work/$who" | median) \
    <(awk '{ print $2 }' "$work/$who" | median) <(awk '{ print $3 }' "$work/$who" | median))
  printf -v "${who}_line" "%s %s %s" "$cpu" "$wall" "$peak"
done
read -r a_cpu a_wall a_peak <<<"$a_line"
read -r m_cpu m_wall m_peak <<<"$m_line"
printf "page %s of a %s-page book at %s dpi (medians of %d runs), wrote %s\n" "$page" "$pages" \
  "$dpi" "$runs" "$written"
printf "dsconvert: CPU %s s, wall %s s, peak %d MiB\n" "$a_cpu" "$a_wall" "$((${a_peak%.*} / 1024))"
printf "mutool draw: CPU %s s, wall %s s, peak %d MiB\n" "$m_cpu" "$m_wall" "$((${m_peak%.*} / 1024))"
printf "CPU ratio %s\n" "$(ratio_of "$a_cpu" "$m_cpu")"
