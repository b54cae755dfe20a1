#!/usr/bin/env bash
# IDML reading benchmark (not a test): reads the largest IDML packages of the
# shared corpus with the optimised build's dsmodel (recognition, open, read,
# as a conversion reads) and runs xmllint --stream on the same packages'
# parts in the same run, printing seconds and peak memory of both.
#
# Usage, from the repository root:
#   bash bench/idml_read_benchmark.sh [COUNT]     (COUNT largest files, default all)
#
# Needs the release build of dsmodel (built when missing), unzip, xmllint and
# GNU time (/usr/bin/time). DSMODEL_BINARY names another build of dsmodel.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/idml"
count="${1:-$(ls "$corpus"/*.idml | wc -l)}"
dsmodel="${DSMODEL_BINARY:-build/release/dsmodel}"
if [ ! -x "$dsmodel" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release --target dsmodel
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

printf "%-52s %9s | %-7s %8s %9s | %8s %9s\n" file "kB" dsmodel seconds "peak MiB" xmllint "peak MiB"
ls -S "$corpus"/*.idml | head -n "$count" | while read -r package; do
  name="$(basename "$package")"
  read -r read_seconds read_kb read_status < <(measure "$dsmodel" "$package")
  rm -rf "$work/parts"
  mkdir -p "$work/parts"
  unzip -q "$package" -d "$work/parts"
  mapfile -t parts < <(find "$work/parts" -name '*.xml' -type f)
  read -r lint_seconds lint_kb _ < <(measure xmllint --stream --noout "${parts[@]}")
  outcome="ok"
  [ "$read_status" -eq 0 ] || outcome="failed"
  printf "%-52s %9d | %-7s %8s %9d | %8s %9d\n" "${name:0:52}" "$(( $(stat -c %s "$package") / 1024 ))" \
    "$outcome" "$read_seconds" "$((read_kb / 1024))" "$lint_seconds" "$((lint_kb / 1024))"
done
