#!/usr/bin/env bash
# Opens an IDML package in Scribus on a virtual display and saves it as a
# Scribus document (.sla), taking Scribus's proposal for every font that is
# not installed. Exits 2 when Scribus, xvfb-run or xdotool is missing, 1
# when Scribus saved nothing in time.
#   testing/scribus/idml-to-sla.sh PACKAGE.idml OUT.sla
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" = "--inside-display" ]; then
  package=$2 target=$3 report=$4
  scribus -g -ns -py "$here/save_sla.py" "$package" "$target" "$report" >/dev/null 2>&1 &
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
[ -f "${1:-}" ] && [ -n "${2:-}" ] || { echo "usage: $0 PACKAGE.idml OUT.sla" >&2; exit 2; }
report=$(mktemp)
trap 'rm -f "$report"' EXIT
package=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
target=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
timeout 180 xvfb-run -a "$0" --inside-display "$package" "$target" "$report"
grep -q '^saved' "$report" && [ -s "$target" ] || { echo "Scribus saved nothing: $(cat "$report")" >&2; exit 1; }
