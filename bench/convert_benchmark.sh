#!/usr/bin/env bash
# Conversion benchmark (not a test): converts the largest PDFs of the shared
# corpus to IDML with the optimised build and runs pdftotext on the same files
# in the same run, printing pages per second and peak memory of both.
#
# Usage, from the repository root:
#   bash bench/convert_benchmark.sh [COUNT]     (COUNT largest files, default 5)
#
# Needs the release build (bash scripts/run.sh builds it), pdfinfo, pdftotext
# and GNU time (/usr/bin/time). ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-5}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
ardix="${ARDIX_BINARY:-build/release/ardix}"
if [ ! -x "$ardix" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target ardix
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs a command under GNU time; prints "seconds peak-kilobytes exit-status".
measure() {
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || status=$?
  echo "$(cat "$work/time" | tail -1) $status"
}

pages_per_second() {
  awk -v pages="$1" -v seconds="$2" 'BEGIN { if (seconds > 0) printf "%.1f", pages / seconds; else printf "-" }'
}

printf "%-44s %6s | %-7s %8s %9s %9s | %8s %9s %9s\n" \
  file pages ardix seconds "pages/s" "peak MiB" seconds "pages/s" "peak MiB"
printf "%-44s %6s | %-7s %8s %9s %9s | %8s %9s %9s\n" \
  "" "" status "" "" "" "pdftotext" "" ""
ls -S "$corpus"/*.pdf | head -n "$count" | while read -r pdf; do
  name="$(basename "$pdf")"
  pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')"
  pages="${pages:-0}"
  cp "$pdf" "$work/$name"
  read -r ardix_seconds ardix_kb ardix_status < <(measure "$ardix" -convertToIDML "$work/$name")
  read -r text_seconds text_kb _ < <(measure pdftotext -raw -enc UTF-8 "$pdf" "$work/out.txt")
  outcome="ok"
  [ "$ardix_status" -eq 0 ] || outcome="failed"
  printf "%-44s %6s | %-7s %8s %9s %9d | %8s %9s %9d\n" "${name:0:44}" "$pages" "$outcome" \
    "$ardix_seconds" "$(pages_per_second "$pages" "$ardix_seconds")" "$((ardix_kb / 1024))" \
    "$text_seconds" "$(pages_per_second "$pages" "$text_seconds")" "$((text_kb / 1024))"
  rm -rf "$work/$name" "$work/${name%.pdf}_idml"*
done
