#!/usr/bin/env bash
# Opens an IDML package in Scribus on a virtual display and prints what it
# found: "pages N size W H" in points, or "error TEXT". Exits 2 when Scribus,
# xvfb-run or xdotool is missing, 1 when Scribus gave no answer in time.
#   testing/scribus/open-idml.sh PACKAGE.idml
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--inside-display" ]; then
  package=$2 report=$3
  # Scribus asks which font to use for each one that is not installed; the
  # loop takes its proposal so that the import goes on.
  scribus -g -ns -py "$here/page_size.py" "$package" "$report" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 1 600); do
    kill -0 "$pid" 2>/dev/null || break
    for window in $(xdotool search --name '^Missing Font$' 2>/dev/null); do
      xdotool key --window "$window" Return 2>/dev/null
    done
    sleep 0.2
  done
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  exit 0
fi
for tool in scribus xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
[ -f "${1:-}" ] || { echo "usage: $0 PACKAGE.idml" >&2; exit 2; }
report=$(mktemp)
trap 'rm -f "$report"' EXIT
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
# Scribus now and then aborts on a loaded machine with a package it opens at
# other times; a second try tells that from a package it cannot open.
for _ in 1 2; do
  timeout 180 xvfb-run -a "$0" --inside-display "$package" "$report"
  [ -s "$report" ] && break
done
[ -s "$report" ] || { echo "Scribus gave no answer" >&2; exit 1; }
cat "$report"
