#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own. Xvfb chooses a free display
# number itself and reports it once it accepts connections (-displayfd), so
# screens started side by side by parallel tests never race for one number,
# and the command never starts before its screen is ready.
#
# Usage: scripts/virtual-display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -euo pipefail

screen="${1:?usage: virtual-display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]}"
shift
ready="$(mktemp)"
server=""
cleanup() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -f "$ready"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" 2>/dev/null &
server=$!
# The display number arrives as one line once the server is up.
for ((tries = 0; tries < 600; tries++)); do
  [[ -s "$ready" ]] && break
  kill -0 "$server" 2>/dev/null || {
    echo "virtual-display: Xvfb did not start" >&2
    exit 1
  }
  sleep 0.1
done
display="$(tr -d '\n' <"$ready")"
[[ -n "$display" ]] || {
  echo "virtual-display: Xvfb gave no display number within 60 s" >&2
  exit 1
}

status=0
DISPLAY=":$display" "$@" || status=$?
exit "$status"
