#!/usr/bin/env bash
# Checks that a conversion on the terminal ends soon after SIGTERM and
# SIGINT and leaves no output folder: a long document is converted, and once
# its FILE_idml folder exists the process is signalled; then the damaged
# QuarkXPress file of fuzz/make-regressions.py that once ran for minutes is
# converted and signalled. Prints how long each process took to end after
# its signal.
#
# Usage: scripts/check-interrupt.sh BUILD_FOLDER CORPUS_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-interrupt.sh BUILD_FOLDER CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-interrupt.sh BUILD_FOLDER CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
pdf="$corpus/pdf/pdfplumber-chelsea_pdta.pdf"
checkSamples "$pdf"
checkWork
checkHeadlessHome "$root"

for signal in TERM INT; do
  folder="$work/$signal"
  mkdir "$folder"
  cp "$pdf" "$folder/Long.pdf"
  "$build/ardix" -convertToIDML "$folder/Long.pdf" >"$work/$signal.out" 2>&1 &
  pid=$!
  # The output folder is made before the document is read.
  for _ in $(seq 600); do
    [[ -d "$folder/Long_idml" ]] && break
    sleep 0.1
  done
  if [[ ! -d "$folder/Long_idml" ]]; then
    fail "$signal: no output folder appeared: $(cat "$work/$signal.out")"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    continue
  fi
  if grep -q 'Written:' "$work/$signal.out"; then
    echo "$signal: the conversion ended before the signal: skipped"
    wait "$pid" || true
    continue
  fi
  started=$(date +%s%N)
  kill -s "$signal" "$pid"
  status=0
  wait "$pid" || status=$?
  ended=$(date +%s%N)
  echo "$signal: ended $(((ended - started) / 1000000)) ms after the signal with status $status"
  expected=$((128 + $(kill -l "$signal")))
  [[ "$status" == "$expected" ]] || fail "$signal: status $status, not $expected: $(cat "$work/$signal.out")"
  # A guard against a hang only: the handler gives the conversion 0.9 s.
  (((ended - started) / 1000000 < 30000)) || fail "$signal: the process took more than 30 s"
  remaining="$(find "$folder" -mindepth 1 -not -name Long.pdf)"
  [[ -z "$remaining" ]] || fail "$signal: left behind: $remaining"
done

# The damaged QuarkXPress file that once ran for minutes, deaf to SIGTERM
# (a settings-record count of 2^31 - 1): its conversion ends on its own or
# on the signal, and a conversion that did not finish leaves nothing.
mkdir "$work/damaged" "$work/hang"
python3 "$root/fuzz/make-regressions.py" "$work/damaged" "$corpus" 2>/dev/null || true
if [[ -f "$work/damaged/quark-settings-count-huge.qxd" ]]; then
  cp "$work/damaged/quark-settings-count-huge.qxd" "$work/hang/Hang.qxd"
  "$build/cantry" -convertToIDML "$work/hang/Hang.qxd" >"$work/hang.out" 2>&1 &
  pid=$!
  for _ in $(seq 600); do
    [[ -d "$work/hang/Hang_idml" ]] || ! kill -0 "$pid" 2>/dev/null && break
    sleep 0.1
  done
  started=$(date +%s%N)
  kill -s TERM "$pid" 2>/dev/null || true
  status=0
  wait "$pid" || status=$?
  ended=$(date +%s%N)
  echo "hang input: ended $(((ended - started) / 1000000)) ms after the signal with status $status"
  (((ended - started) / 1000000 < 30000)) || fail "hang input: the process took more than 30 s"
  [[ "$status" == 0 || "$status" == 1 || "$status" == 143 ]] ||
    fail "hang input: status $status: $(cat "$work/hang.out")"
  if [[ "$status" != 0 ]]; then
    remaining="$(find "$work/hang" -mindepth 1 -not -name Hang.qxd)"
    [[ -z "$remaining" ]] || fail "hang input: left behind: $remaining"
  fi
else
  echo "hang input: not made (python3 or the QuarkXPress sample missing): skipped"
fi

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "interrupt: all checks passed"
