#!/usr/bin/env bash
# Conversion benchmark (not a test): converts the largest PDFs of the shared
# corpus to IDML with the optimised build and runs pdftotext on the same files
# in the same run, printing pages per second and peak memory of both and the
# ratio of their times. Then it builds a long document at run time (the
# corpus's chelsea and tracemonkey PDFs repeated with qpdf to about LONG
# pages, default 1000; nothing is committed) and prints, beside its totals,
# the seconds per page of the first and of the last 10 % of its pages, from
# the times at which the progress lines arrive.
#
# Usage, from the repository root:
#   bash bench/convert_benchmark.sh [COUNT] [LONG]   (COUNT largest files, default 5;
#                                                    LONG 0 skips the long document)
#   bash bench/convert_benchmark.sh --verify
# --verify measures nothing: it converts every corpus PDF and compares each
# package with the stored digests (testing/conversion_checks), exiting 1
# when any differs.
#
# Needs the release build (bash scripts/run.sh builds it), pdfinfo, pdftotext
# GNU time (/usr/bin/time) and, for the long document, qpdf. ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
verify=0
if [ "${1:-}" = "--verify" ]; then
  verify=1
  shift
fi
count="${1:-5}"
long_pages="${2:-1000}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
. bench/release-ardix.sh
ardix="$(release_ardix)"
if [ "$verify" -eq 1 ]; then
  exec python3 testing/conversion_checks/package_digests.py "$ardix" \
    testing/conversion_checks/corpus_package_digests.txt --all
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

pages_per_second() {
  awk -v pages="$1" -v seconds="$2" 'BEGIN { if (seconds > 0) printf "%.1f", pages / seconds; else printf "-" }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else printf "-" }'
}

printf "%-44s %6s | %-7s %8s %9s %9s | %8s %9s %9s | %6s\n" \
  file pages ardix seconds "pages/s" "peak MiB" seconds "pages/s" "peak MiB" ratio
printf "%-44s %6s | %-7s %8s %9s %9s | %8s %9s %9s |\n" \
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
  printf "%-44s %6s | %-7s %8s %9s %9d | %8s %9s %9d | %6s\n" "${name:0:44}" "$pages" "$outcome" \
    "$ardix_seconds" "$(pages_per_second "$pages" "$ardix_seconds")" "$((ardix_kb / 1024))" \
    "$text_seconds" "$(pages_per_second "$pages" "$text_seconds")" "$((text_kb / 1024))" \
    "$(ratio "$ardix_seconds" "$text_seconds")"
  rm -rf "$work/$name" "$work/${name%.pdf}_idml"*
done

# The long document: does a page cost as much at the end as at the start?
chelsea="$corpus/pdfplumber-chelsea_pdta.pdf"
tracemonkey="$corpus/pdfjs-tracemonkey.pdf"
if [ "$long_pages" -le 0 ]; then
  exit 0
fi
if ! command -v qpdf >/dev/null || [ ! -f "$chelsea" ] || [ ! -f "$tracemonkey" ]; then
  echo "long document: qpdf or its two sample files are missing, skipped"
  exit 0
fi
pair=$(( $(pdfinfo "$chelsea" | awk '/^Pages:/ { print $2 }') + $(pdfinfo "$tracemonkey" | awk '/^Pages:/ { print $2 }') ))
sources=()
for ((made = 0; made < long_pages; made += pair)); do sources+=("$chelsea" "$tracemonkey"); done
qpdf --empty --pages "${sources[@]}" -- "$work/long.pdf"
pages="$(pdfinfo "$work/long.pdf" | awk '/^Pages:/ { print $2 }')"
# Each progress line with the time it arrived; stdbuf keeps the progress
# lines from waiting in a full buffer of the pipe, which would bunch their
# arrival times.
line_buffered=()
command -v stdbuf >/dev/null && line_buffered=(stdbuf -oL)
/usr/bin/time -f "%e %M" -o "$work/time" "${line_buffered[@]}" "$ardix" -convertToIDML "$work/long.pdf" 2>/dev/null |
  while IFS= read -r line; do echo "$(date +%s.%N) $line"; done >"$work/progress" || true
read -r long_seconds long_kb < <(tail -1 "$work/time")
read -r text_seconds text_kb _ < <(measure pdftotext -raw -enc UTF-8 "$work/long.pdf" "$work/out.txt")
# Seconds per page over the pages whose "Reading Page (N of M)" lines fall in
# the first and in the last tenth.
awk -v pages="$pages" '
  /Reading Page \(/ { page = $0; sub(/.*Reading Page \(/, "", page); sub(/ of.*/, "", page); at[page + 0] = $1 }
  END {
    tenth = int(pages / 10); if (tenth < 1) tenth = 1
    if (!(1 in at) || !((tenth + 1) in at) || !((pages - tenth) in at) || !(pages in at)) {
      print "long document: progress lines missing, no per-page figures"; exit
    }
    first = (at[tenth + 1] - at[1]) / tenth
    last = (at[pages] - at[pages - tenth]) / tenth
    printf "long document: %d pages; first 10 %%: %.4f s/page, last 10 %%: %.4f s/page (x%.2f)\n",
      pages, first, last, (first > 0 ? last / first : 0)
  }' "$work/progress"
echo "long document: ardix $long_seconds s, peak $((long_kb / 1024)) MiB; pdftotext $text_seconds s, peak $((text_kb / 1024)) MiB; ratio $(ratio "$long_seconds" "$text_seconds")"
