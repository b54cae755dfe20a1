#!/usr/bin/env bash
# Peak memory benchmark (not a test): builds a long PDF at run time from the
# corpus's chelsea and tracemonkey PDFs repeated with qpdf (COPIES pairs,
# default 13: 1,027 pages; nothing is committed), converts it to IDML with
# the optimised build and runs pdftotext on it in the same run, and prints
# the peak resident memory, CPU and wall time of both. With HEAPTRACK=1 it
# also records the conversion with heaptrack and prints the peak heap and its
# largest consumers.
#
# Usage, from the repository root:
#   bash bench/long_document_peak.sh [COPIES]
#
# Needs the release build (bash scripts/run.sh builds it), qpdf, pdftotext and
# GNU time (/usr/bin/time); heaptrack and heaptrack_print for HEAPTRACK=1.
# ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
copies="${1:-13}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
chelsea="$corpus/pdfplumber-chelsea_pdta.pdf"
tracemonkey="$corpus/pdfjs-tracemonkey.pdf"
. bench/release-ardix.sh
ardix="$(release_ardix)"
if ! command -v qpdf >/dev/null || [ ! -f "$chelsea" ] || [ ! -f "$tracemonkey" ]; then
  echo "qpdf or the two sample files are missing" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

sources=()
for ((copy = 0; copy < copies; ++copy)); do sources+=("$chelsea" "$tracemonkey"); done
qpdf --empty --pages "${sources[@]}" -- "$work/long.pdf"
pages="$(qpdf --show-npages "$work/long.pdf")"

# "wall user system peak-kilobytes" of the command, run in $work.
measure_all() {
  (cd "$work" && /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>&1) || true
  tail -1 "$work/time"
}

report() {
  awk -v name="$1" -v wall="$2" -v user="$3" -v sys="$4" -v kb="$5" \
    'BEGIN { printf "%-10s peak %7.1f MiB  CPU %7.2f s  wall %7.2f s\n", name, kb / 1024, user + sys, wall }'
}

echo "long document: $pages pages"
read -r wall user system kb < <(measure_all "$ardix" -convertToIDML "$work/long.pdf")
report ardix "$wall" "$user" "$system" "$kb"
rm -rf "$work/long_idml"*
read -r wall user system kb < <(measure_all pdftotext -raw -enc UTF-8 "$work/long.pdf" "$work/long.txt")
report pdftotext "$wall" "$user" "$system" "$kb"

if [ "${HEAPTRACK:-0}" = "1" ]; then
  heaptrack -o "$work/heap" "$ardix" -convertToIDML "$work/long.pdf" >/dev/null 2>&1 || true
  profile="$(ls "$work"/heap.* | head -1)"
  heaptrack_print -f "$profile" 2>/dev/null | grep -E "^peak heap memory"
  heaptrack_print -f "$profile" --print-peaks 1 --print-allocators 0 --print-temporary 0 \
    --print-leaks 0 --peak-limit 12 2>/dev/null |
    grep -A1 "peak memory consumed over" | grep -v -- "^--" | paste - - | sed 's/  *in .*$//'
fi
