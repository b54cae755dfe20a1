#!/usr/bin/env bash
# Where one conversion's wall time goes (not a test): converts PDF to IDML
# with the optimised build twice under perf, once sampling the CPU with call
# graphs and once recording the scheduler's switches, and prints the CPU
# share of each kind of thread, the reading thread's CPU by phase, and the
# time the reading thread spent off its core by cause (bench/phase_profile.py).
# The reading thread is the conversion's critical path: what it does alone
# is what more cores cannot shorten.
#
# Usage, from the repository root:
#   bash bench/phase_profile.sh PDF
#
# Needs the release build, perf and python3. ARDIX_BINARY names another
# build of ardix. Perf's own cost slows the recorded runs: compare shares,
# not seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
pdf="${1:?usage: bash bench/phase_profile.sh PDF}"
command -v perf >/dev/null || { echo "phase profile: perf is missing, skipped"; exit 0; }
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
name="$(basename "$pdf")"
cp "$pdf" "$work/$name"

convert() {
  rm -rf "$work/${name%.pdf}_idml"*
  "$@" "$ardix" -convertToIDML "$work/$name" >/dev/null 2>&1 || true
}
convert perf record -q -e cpu-clock -F 1000 --call-graph dwarf,32768 -o "$work/cpu.data"
convert perf record -q -e sched:sched_switch --call-graph dwarf,16384 -o "$work/switch.data"
perf script -i "$work/cpu.data" -F tid,time,ip,sym 2>/dev/null >"$work/cpu.txt"
perf script -i "$work/switch.data" 2>/dev/null >"$work/switch.txt"
echo "$name"
python3 bench/phase_profile.py "$work/cpu.txt" "$work/switch.txt"
