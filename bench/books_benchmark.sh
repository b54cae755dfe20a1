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
ardix="${ARDIX_BINARY:-build/release/ardix}"
if [ ! -x "$ardix" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target ardix
fi
ardix="$(realpath "$ardix")"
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
  name="$(basename "$pdf")"
  pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || true)"
  mkdir -p "$work/in"
  cp "$pdf" "$work/in/$name"
  : >"$work/a"
  : >"$work/pair"
  : >"$work/text"
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$work/in/${name%.pdf}_idml"*
    timed "$ardix" -convertToIDML "$work/in/$name" >>"$work/a"
    peer_pair "$pdf" >>"$work/pair"
    timed pdftotext -raw -enc UTF-8 "$pdf" "$work/out.txt" >>"$work/text"
  done
  rm -rf "$work/in/${name%.pdf}_idml"*
  share="$(deflate_share "$ardix" -convertToIDML "$work/in/$name")"
  a_cpu="$(awk '{ print $1 }' "$work/a" | median)"
  a_wall="$(awk '{ print $2 }' "$work/a" | median)"
  a_peak="$(awk '{ print $3 }' "$work/a" | median)"
  p_cpu="$(awk '{ print $1 }' "$work/pair" | median)"
  t_wall="$(awk '{ print $2 }' "$work/text" | median)"
  cpu_ratio="$(ratio_of "$a_cpu" "$p_cpu")"
  bare="-"
  [ "$share" != "-" ] && bare="$(awk -v r="$cpu_ratio" -v s="$share" 'BEGIN { printf "%.2f", r * (1 - s) }')"
  printf "%-40s %5s | %7s %7s %6d | %7s %7s | %6s %6s | %7s %6s\n" "${name:0:40}" "${pages:--}" \
    "$a_cpu" "$a_wall" "$((${a_peak%.*} / 1024))" "$p_cpu" "$t_wall" "$cpu_ratio" \
    "$(ratio_of "$a_wall" "$t_wall")" "$share" "$bare"
  rm -rf "$work/in"
done
