#!/usr/bin/env bash
# Conversion table (not a test): converts every corpus PDF to IDML with the
# optimised build, RUNS times each, and in the same run (in turn with it)
# the peer pair that does the same reading and image work: pdftotext and
# pdfimages -all together (bench/peer.sh). Prints per file the medians of
# ardix's CPU seconds (user plus system), wall seconds and peak memory, the
# pair's CPU seconds and pdftotext's wall seconds alone, ardix's CPU over
# the pair's and wall over pdftotext's, and the share of ardix's CPU spent
# in the package's level-9 deflate (from perf's call graphs, one more run),
# with the CPU ratio the conversion would have without it. The last lines
# give the ratios' medians and largest values and the files over 2x the
# pair's CPU. Timings are never asserted: the machine may be shared, so
# compare the ratios, which both programs share the load of.
#
# Usage, from the repository root:
#   bash bench/corpus_table.sh [RUNS]      (default 3)
#
# Needs the release build (bash scripts/run.sh builds it), pdftotext,
# pdfimages, python3 and, for the deflate share, perf. ARDIX_BINARY names
# another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. bench/peer.sh

printf "%-44s %5s | %7s %7s %6s | %7s %7s | %6s %6s | %7s %6s\n" file pages "cpu s" "wall s" \
  "MiB" "cpu s" "wall s" "cpu x" "wall x" deflate "cpu x"
printf "%-44s %5s | %-22s | %-15s | %-6s %-6s | %-7s %-6s\n" "" "" "ardix -convertToIDML" \
  "pair / pdftotext" "pair" "ptt" "share" "w/o"
: >"$work/ratios"
for pdf in "$corpus"/*.pdf; do
  read -r pages a_cpu a_wall a_mib p_cpu t_wall cpu_ratio wall_ratio share bare \
    < <(peer_row "$pdf" "$runs" "$ardix")
  name="$(basename "$pdf")"
  echo "$cpu_ratio $wall_ratio $bare $name" >>"$work/ratios"
  printf "%-44s %5s | %7s %7s %6d | %7s %7s | %6s %6s | %7s %6s\n" "${name:0:44}" "$pages" \
    "$a_cpu" "$a_wall" "$a_mib" "$p_cpu" "$t_wall" "$cpu_ratio" "$wall_ratio" "$share" "$bare"
done
# The ratios' medians and largest values, each column sorted on its own.
summary() {
  local column="$1" label="$2"
  awk -v c="$column" '$c != "-" { print $c }' "$work/ratios" | sort -g | awk -v label="$label" '
    { v[NR] = $1 } END { if (NR == 0) exit
      printf "%s: median %.2f, largest %.2f\n", label, (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, v[NR] }'
}
echo "$(wc -l <"$work/ratios") files"
summary 1 "CPU over the pair's"
summary 2 "wall over pdftotext's"
summary 3 "CPU over the pair's without deflate"
awk '$1 > 2.0 { over++ } END { printf "%d of %d files over 2x the pair'"'"'s CPU\n", over, NR }' "$work/ratios"
echo "largest CPU ratios (with, without deflate):"
sort -g -r -k1,1 "$work/ratios" | head -10 | awk '{ printf "  %5s %5s  %s\n", $1, $3, $4 }'
