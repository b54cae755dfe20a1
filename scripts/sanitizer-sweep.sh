#!/usr/bin/env bash
# Converts every PDF of the shared corpus to IDML with the sanitizer build
# of ardix (AddressSanitizer, UndefinedBehaviorSanitizer, leak checking),
# one process per file, and prints a table of file, size, outcome, seconds
# and peak memory. A file passes when it converts or fails with a status;
# it fails the sweep when the process crashes, reports a sanitizer finding,
# runs longer than the time limit or uses more memory than the limit.
# Standard output holds the table alone (a header line, then one line per
# file); the first lines of each failing file's log and the closing summary
# (counts by outcome, the slowest file, the largest peak) go to standard
# error.
#
#   bash scripts/sanitizer-sweep.sh [FOLDER]
#
# FOLDER defaults to ../shared/corpus/pdf. Limits: SWEEP_SECONDS (default
# 300) per file, SWEEP_MEMORY_MB (default 4096) of resident memory, which
# AddressSanitizer enforces itself (hard_rss_limit_mb); its own shadow memory
# and quarantine are included, so the figures are several times those of
# the release build. The exit status is 0 only when every file passed.
set -uo pipefail
cd "$(dirname "$0")/.."

folder="${1:-../shared/corpus/pdf}"
seconds="${SWEEP_SECONDS:-300}"
memory="${SWEEP_MEMORY_MB:-4096}"

cmake --preset asan >/dev/null
cmake --build --preset asan -j "${SWEEP_JOBS:-3}" --target ardix >&2 || exit 1
ardix="$PWD/build/asan/ardix"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A sanitizer finding ends the process with 86 (a status the program never
# answers itself).
export ASAN_OPTIONS="detect_leaks=1:exitcode=86:hard_rss_limit_mb=$memory"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$PWD/testing/lsan-fontconfig.supp:exitcode=86"

failures=0
files=0
converted=0
slowest=""
slowestSeconds=0
largest=""
largestMiB=0
printf '%-52s %9s %-10s %8s %9s\n' file bytes outcome seconds "peak MiB"
while IFS= read -r pdf; do
  name="$(basename "$pdf")"
  # The package is written beside its source: convert a link in the work
  # folder, never in the shared folder.
  ln -sf "$(realpath "$pdf")" "$work/$name"
  status=0
  /usr/bin/time -f "%e %M" -o "$work/time" \
    timeout --signal=KILL "$seconds" "$ardix" -convertToIDML "$work/$name" \
    >"$work/log" 2>&1 || status=$?
  read -r elapsed kilobytes < <(tail -1 "$work/time")
  case "$status" in
    0) outcome="converted" ;;
    86) outcome="SANITIZER" ;;
    137) outcome="TIMEOUT" ;;
    *) if [ "$status" -gt 128 ]; then outcome="CRASH"; else outcome="failed"; fi ;;
  esac
  if grep -q "hard rss limit exhausted" "$work/log"; then outcome="MEMORY"; fi
  mebibytes=$((kilobytes / 1024))
  printf '%-52s %9d %-10s %8s %9d\n' "$name" "$(stat -Lc %s "$pdf")" "$outcome" "$elapsed" \
    "$mebibytes"
  files=$((files + 1))
  case "$outcome" in
    converted) converted=$((converted + 1)) ;;
    failed) ;;
    *) failures=$((failures + 1)); sed -n '1,40p' "$work/log" >&2 ;;
  esac
  if awk -v a="$elapsed" -v b="$slowestSeconds" 'BEGIN { exit !(a > b) }'; then
    slowest="$name"
    slowestSeconds="$elapsed"
  fi
  if [ "$mebibytes" -gt "$largestMiB" ]; then
    largest="$name"
    largestMiB="$mebibytes"
  fi
  rm -rf "$work/${name%.*}"_idml* "$work/$name"
done < <(find "$folder" -maxdepth 1 -name '*.pdf' | sort)

{
  echo "$files files: $converted converted, $((files - converted - failures)) failed cleanly," \
    "$failures failed the sweep"
  echo "slowest: $slowest ($slowestSeconds s); largest peak: $largest ($largestMiB MiB)"
} >&2
[ "$failures" -eq 0 ]
