#!/usr/bin/env bash
# Page export benchmark (not a test): exports every page of the COUNT
# largest PDFs of the shared corpus (COUNT 0: every corpus PDF) as PNG with
# the optimised build's
# dsconvert, beside mutool draw at the same resolution in the same run, and
# prints seconds, CPU seconds and peak memory of both, the CPU ratio, and
# the colour type of the first page written (2 RGB, 6 RGBA). Then the same
# for a long document built at run time (the corpus's tracemonkey PDF
# repeated with qpdf to about LONG pages, default 112; nothing is
# committed): its peak memory shows whether drawing a page costs memory that
# stays until the export ends. The last lines give the CPU ratios' median
# and largest, the files over 1.5 times mutool draw's CPU and the largest
# peak.
#
# Usage, from the repository root:
#   bash bench/png_export_benchmark.sh [COUNT] [DPI] [LONG] [RUNS]
#     (defaults 3, 72, 112 and 3; LONG 0 skips the long document)
# Each file is exported RUNS times by both programs, one after the other
# (paired, since the machine may be shared); the medians are printed.
#
# Needs the release build of dsconvert, mutool, GNU time (/usr/bin/time) and,
# for the long document, qpdf.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-3}"
dpi="${2:-72}"
long_pages="${3:-112}"
runs="${4:-3}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
dsconvert="${DSCONVERT_BINARY:-build/release/dsconvert}"
command -v mutool >/dev/null || { echo "png export benchmark: mutool is missing, skipped"; exit 0; }
if [ ! -x "$dsconvert" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target dsconvert
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# seconds, CPU seconds and peak kilobytes of a command, to the millisecond
# from the child's rusage.
timed() {
  python3 bench/timed_run.py "$@" | awk '{ printf "%.3f %.3f %d\n", $2, $1, $3 }'
}

# The median of each column of the lines on standard input.
medians() {
  awk '{ for (i = 1; i <= NF; ++i) column[i, NR] = $i; fields = NF }
    END {
      for (i = 1; i <= fields; ++i) {
        for (a = 1; a <= NR; ++a) value[a] = column[i, a]
        for (a = 1; a <= NR; ++a)
          for (b = a + 1; b <= NR; ++b)
            if (value[b] + 0 < value[a] + 0) { t = value[a]; value[a] = value[b]; value[b] = t }
        printf "%s%s", value[int((NR + 1) / 2)], (i < fields ? " " : "\n")
      }
    }'
}

printf "%-44s | %8s %8s %9s | %8s %8s %9s | %9s | %s\n" file seconds cpu "peak MiB" \
  "mutool s" cpu "peak MiB" "cpu ratio" "colour type"
pdfs=()
if [ "$count" -eq 0 ]; then
  while read -r pdf; do pdfs+=("$pdf"); done < <(ls "$corpus"/*.pdf)
else
  while read -r pdf; do pdfs+=("$pdf"); done < <(ls -S "$corpus"/*.pdf | head -n "$count")
fi
: >"$work/summary"
tracemonkey="$corpus/pdfjs-tracemonkey.pdf"
if [ "$long_pages" -gt 0 ] && command -v qpdf >/dev/null && [ -f "$tracemonkey" ]; then
  each="$(pdfinfo "$tracemonkey" | awk '/^Pages:/ { print $2 }')"
  sources=()
  for ((made = 0; made < long_pages; made += each)); do sources+=("$tracemonkey"); done
  qpdf --empty --pages "${sources[@]}" -- "$work/long-tracemonkey.pdf"
  pdfs+=("$work/long-tracemonkey.pdf")
fi
for pdf in "${pdfs[@]}"; do
  name="$(basename "$pdf")"
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$work/out" "$work/mutool"
    mkdir -p "$work/out" "$work/mutool"
    read -r seconds cpu kb < <(timed "$dsconvert" "$pdf" --type png --out "$work/out" --resolution "$dpi")
    read -r m_seconds m_cpu m_kb < <(timed mutool draw -q -r "$dpi" -o "$work/mutool/page-%d.png" "$pdf")
    echo "$seconds $cpu $kb $m_seconds $m_cpu $m_kb"
  done >"$work/runs"
  read -r seconds cpu kb m_seconds m_cpu m_kb < <(medians <"$work/runs")
  first="$(find "$work/out" -name '*.png' | LC_ALL=C sort | head -1)"
  colour="-"
  [ -n "$first" ] && colour="$(od -An -tu1 -j25 -N1 "$first" | tr -d ' ')"
  ratio="$(awk -v a="$cpu" -v b="$m_cpu" 'BEGIN { if (b < 0.001) b = 0.001; printf "%.2f", a / b }')"
  echo "$ratio $((kb / 1024)) $name" >>"$work/summary"
  printf "%-44s | %8s %8s %9d | %8s %8s %9d | %9s | %s\n" "${name:0:44}" "$seconds" "$cpu" \
    "$((kb / 1024))" "$m_seconds" "$m_cpu" "$((m_kb / 1024))" "$ratio" "$colour"
done
sort -g "$work/summary" | awk '{ r[NR] = $1; if ($2 > peak) { peak = $2; which = $3 } if ($1 > 1.5) over++ }
  END { if (NR == 0) exit
    printf "%d files: CPU ratio median %.2f, largest %.2f; %d over 1.5x mutool draw; largest peak %d MiB (%s)\n",
      NR, (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2, r[NR], over, peak, which }'
echo "largest CPU ratios:"
sort -g -r "$work/summary" | head -8 | awk '{ printf "  %5s  %s\n", $1, $3 }' 
