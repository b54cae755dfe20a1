#!/usr/bin/env bash
# Runs a command on a virtual X screen of its own. Xvfb chooses a free display
# number itself and reports it once it accepts connections (-displayfd), so
# screens started side by side by parallel tests never race for one number,
# and the command never starts before its screen is ready. A client must then
# connect: when many screens start and stop at once, a display number freed by
# a server still shutting down can lose its socket to that server's clean-up,
# so a screen that takes no connection is replaced by a new one (three tries).
#
# Usage: scripts/virtual-display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -euo pipefail

screen="${1:?usage: virtual-display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]}"
shift
ready="$(mktemp)"
server=""
stopServer() {
  if [[ -n "$server" ]]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
    server=""
  fi
}
cleanup() {
  stopServer
  rm -f "$ready"
}
trap cleanup EXIT

# startServer: starts Xvfb and sets display once it reports its number;
# status 1 when it exits or reports nothing within 60 s.
startServer() {
  : >"$ready"
  display=""
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$ready" 2>/dev/null &
  server=$!
  # The display number arrives as one line once the server is up.
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    [[ -s "$ready" ]] && break
    kill -0 "$server" 2>/dev/null || {
      echo "virtual-display: Xvfb did not start" >&2
      return 1
    }
    sleep 0.1
  done
  display="$(tr -d '\n' <"$ready")"
  [[ -n "$display" ]] || {
    echo "virtual-display: Xvfb gave no display number within 60 s" >&2
    return 1
  }
}

# connects: a client can open the display (within 10 s); taken as given
# without xdotool to ask.
connects() {
  command -v xdotool >/dev/null || return 0
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1 && return 0
    kill -0 "$server" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}

started=0
for ((attempt = 1; attempt <= 3; attempt++)); do
  if startServer && connects; then
    started=1
    break
  fi
  echo "virtual-display: screen :${display:-?} takes no connection; starting another" >&2
  stopServer
done
((started)) || {
  echo "virtual-display: no virtual screen could be opened" >&2
  exit 1
}

status=0
DISPLAY=":$display" "$@" || status=$?
# A failed run says whether its screen was still there, so that a lost
# display tells itself apart from a fault of the command.
if ((status != 0)) && ! kill -0 "$server" 2>/dev/null; then
  serverStatus=0
  wait "$server" 2>/dev/null || serverStatus=$?
  server=""
  echo "virtual-display: the X server of :$display exited during the run (status $serverStatus)" >&2
fi
exit "$status"
