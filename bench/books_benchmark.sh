#!/usr/bin/env bash
# Books benchmark (not a test): the COUNT largest PDFs of the shared corpus
# and a document of about LONG pages made at run time (the corpus's chelsea
# and tracemonkey PDFs repeated with qpdf; nothing is committed), each
# converted to IDML with the optimised build RUNS times, in turn with the
# peer pair (pdftotext and pdfimages -all together, bench/peer.sh) and with
# pdftotext alone. Prints per book the medians of ardix's CPU and wall
# seconds and peak memory, the pair's CPU, pdftotext's wall, ardix's CPU
# over the pair's and wall over pdftotext's (ardix using several cores,
# pdftotext one), and the share of ardix's CPU spent in the package's
# level-9 deflate with the CPU ratio without it.
#
# Usage, from the repository root:
#   bash bench/books_benchmark.sh [COUNT] [LONG] [RUNS]   (defaults 5, 1000, 3)
#
# Needs the release build, pdftotext, pdfimages, pdfinfo, qpdf, python3 and,
# for the deflate share, perf. ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-5}"
long_pages="${2:-1000}"
runs="${3:-3}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. bench/peer.sh

books=()
while read -r pdf; do books+=("$pdf"); done < <(ls -S "$corpus"/*.pdf | head -n "$count")
chelsea="$corpus/pdfplumber-chelsea_pdta.pdf"
tracemonkey="$corpus/pdfjs-tracemonkey.pdf"
if [ "$long_pages" -gt 0 ] && command -v qpdf >/dev/null && [ -f "$chelsea" ] && [ -f "$tracemonkey" ]; then
  pair=$(( $(pdfinfo "$chelsea" | awk '/^Pages:/ { print $2 }') + $(pdfinfo "$tracemonkey" | awk '/^Pages:/ { print $2 }') ))
  sources=()
  for ((made = 0; made < long_pages; made += pair)); do sources+=("$chelsea" "$tracemonkey"); done
  mkdir -p "$work/long"
  qpdf --empty --pages "${sources[@]}" -- "$work/long/long-document.pdf"
  books+=("$work/long/long-document.pdf")
fi

printf "%-40s %5s | %7s %7s %6s | %7s %7s | %6s %6s | %7s %6s\n" book pages "cpu s" "wall s" \
  "MiB" "cpu s" "wall s" "cpu x" "wall x" deflate "cpu x"
printf "%-40s %5s | %-22s | %-15s | %-6s %-6s | %-7s %-6s\n" "" "" "ardix -convertToIDML" \
  "pair / pdftotext" "pair" "ptt" "share" "w/o"
for pdf in "${books[@]}"; do
  read -r pages a_cpu a_wall a_mib p_cpu t_wall cpu_ratio wall_ratio share bare \
    < <(peer_row "$pdf" "$runs" "$ardix")
  name="$(basename "$pdf")"
  printf "%-40s %5s | %7s %7s %6d | %7s %7s | %6s %6s | %7s %6s\n" "${name:0:40}" "$pages" \
    "$a_cpu" "$a_wall" "$a_mib" "$p_cpu" "$t_wall" "$cpu_ratio" "$wall_ratio" "$share" "$bare"
done
