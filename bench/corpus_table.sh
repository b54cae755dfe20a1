#!/usr/bin/env bash
# Conversion table (not a test): converts every corpus PDF to IDML with the
# optimised build and runs pdftotext on the same file in the same run, RUNS
# times each, in turn, and prints per file the medians of CPU seconds (user
# plus system), wall seconds and peak memory of both, with the ratios of
# ardix's CPU and wall time to pdftotext's. The last line gives the ratios'
# median and largest values. Timings are never asserted: the machine may be
# shared, so compare the ratios, which both programs share the load of.
#
# Usage, from the repository root:
#   bash bench/corpus_table.sh [RUNS]      (default 3)
#
# Needs the release build (bash scripts/run.sh builds it), pdftotext and
# python3. ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
ardix="${ARDIX_BINARY:-build/release/ardix}"
if [ ! -x "$ardix" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target ardix
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# One run of CMD...: "cpu-seconds wall-seconds peak-kilobytes", to the
# millisecond (GNU time truncates to 10 ms, too coarse for one-page files).
timed() {
  python3 bench/timed_run.py "$@" | awk '{ printf "%.3f %.3f %d\n", $1, $2, $3 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "%-46s %5s | %8s %8s %8s | %8s %8s %8s | %6s %6s\n" file pages "cpu s" "wall s" "peak MiB" \
  "cpu s" "wall s" "peak MiB" "cpu x" "wall x"
printf "%-46s %5s | %-26s | %-26s |\n" "" "" "ardix -convertToIDML" "pdftotext"
: >"$work/ratios"
for pdf in "$corpus"/*.pdf; do
  name="$(basename "$pdf")"
  pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || true)"
  cp "$pdf" "$work/$name"
  : >"$work/a"
  : >"$work/b"
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$work/${name%.pdf}_idml"*
    timed "$ardix" -convertToIDML "$work/$name" >>"$work/a"
    timed pdftotext -raw -enc UTF-8 "$pdf" "$work/out.txt" >>"$work/b"
  done
  a_cpu="$(awk '{ print $1 }' "$work/a" | median)"
  a_wall="$(awk '{ print $2 }' "$work/a" | median)"
  a_peak="$(awk '{ print $3 }' "$work/a" | median)"
  b_cpu="$(awk '{ print $1 }' "$work/b" | median)"
  b_wall="$(awk '{ print $2 }' "$work/b" | median)"
  b_peak="$(awk '{ print $3 }' "$work/b" | median)"
  # Times below a millisecond count as one.
  read -r cpu_ratio wall_ratio < <(awk -v a="$a_cpu" -v b="$b_cpu" -v c="$a_wall" -v d="$b_wall" \
    'BEGIN { if (b < 0.001) b = 0.001; if (d < 0.001) d = 0.001; printf "%.1f %.1f\n", a / b, c / d }')
  echo "$cpu_ratio $wall_ratio $name" >>"$work/ratios"
  printf "%-46s %5s | %8s %8s %8d | %8s %8s %8d | %6s %6s\n" "${name:0:46}" "${pages:--}" \
    "$a_cpu" "$a_wall" "$((${a_peak%.*} / 1024))" "$b_cpu" "$b_wall" "$((${b_peak%.*} / 1024))" \
    "$cpu_ratio" "$wall_ratio"
  rm -rf "$work/$name" "$work/${name%.pdf}_idml"*
done
# The ratios' medians and largest values, each column sorted on its own.
cpu_sorted="$(awk '{ print $1 }' "$work/ratios" | sort -g | tr '\n' ' ')"
wall_sorted="$(awk '{ print $2 }' "$work/ratios" | sort -g | tr '\n' ' ')"
awk -v cpu="$cpu_sorted" -v wall="$wall_sorted" 'BEGIN {
  n = split(cpu, c, " "); split(wall, w, " ")
  if (n == 0) exit
  printf "%d files; CPU ratio median %.1f, largest %.1f; wall ratio median %.1f, largest %.1f\n", n,
    (n % 2) ? c[(n + 1) / 2] : (c[n / 2] + c[n / 2 + 1]) / 2, c[n],
    (n % 2) ? w[(n + 1) / 2] : (w[n / 2] + w[n / 2 + 1]) / 2, w[n] }'
awk '$1 > 3.0 { over++ } END { printf "%d of %d files over 3x pdftotext'"'"'s CPU time\n", over, NR }' "$work/ratios"
echo "largest CPU ratios:"
sort -g -r -k1,1 "$work/ratios" | head -10 | awk '{ printf "  %5s  %s\n", $1, $3 }'
