#!/usr/bin/env bash
# The notices feed against python3's http.server on this machine, through
# headless launches of the built program: no request while "noticesServer"
# is empty; one GET of "/notifications/ardix/main.json" per launch
# otherwise; the highest id shows (of equal ids the later); a text id is
# skipped and the others count; advertisements never show; "minruns" 3
# shows from the third launch on; an "enddate" a minute past hides the
# notice. Exits 77 (skipped) without python3.
#
# Usage: scripts/check-notices.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-notices.sh BUILD_FOLDER}" && pwd)"
command -v python3 >/dev/null || { echo "python3 is missing: skipped"; exit 77; }
work="$(mktemp -d)"
server=""
cleanup() {
  if [[ -n "$server" ]]; then kill "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/site/notifications/ardix" "$work/home"
export HOME="$work/home" XDG_CACHE_HOME="$work/cache" ARDIX_UI_LOG="$work/ui.log"
unset DISPLAY WAYLAND_DISPLAY
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}

port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" 2>"$work/server.log" >/dev/null &
server=$!
for _ in $(seq 100); do
  python3 -c "import urllib.request; urllib.request.urlopen('http://127.0.0.1:$port/')" 2>/dev/null && break
  sleep 0.2
done

feed() { printf '%s' "$1" >"$work/site/notifications/ardix/main.json"; }
requests() { grep -c 'GET /notifications/ardix/main.json' "$work/server.log" || true; }
# launch CONFIG: one headless launch with that settings folder; its UI log
# is left in ui.log.
launch() {
  : >"$ARDIX_UI_LOG"
  XDG_CONFIG_HOME="$1" "$build/ardix" --headless 'ardix://getstarted/' >"$work/launch.out" 2>&1 ||
    fail "the launch failed: $(cat "$work/launch.out")"
}
serverIn() { XDG_CONFIG_HOME="$1" "$build/ardix-dev" write-text noticesServer "http://127.0.0.1:$port" >/dev/null; }
shown() { grep -o '"event":"noticeShown","id":[0-9]*,"url":"[^"]*"' "$ARDIX_UI_LOG" || true; }

# No server named: no request.
feed '{"notifications":[{"id":1,"url":"https://example.com/1"}]}'
launch "$work/config-none"
[[ "$(requests)" == 0 ]] || fail "a request was made without a notices server"
[[ -z "$(shown)" ]] || fail "a notice showed without a notices server"

# Ranking, one GET per launch, a text id skipped.
serverIn "$work/config-rank"
feed '{"notifications":[{"id":"7","url":"https://example.com/text"},{"id":3,"url":"https://example.com/3"},{"id":5,"url":"https://example.com/5a"},{"id":5,"url":"https://example.com/5b"}]}'
before="$(requests)"
launch "$work/config-rank"
[[ "$(( $(requests) - before ))" == 1 ]] || fail "not exactly one GET in a launch"
[[ "$(shown)" == '"event":"noticeShown","id":5,"url":"https://example.com/5b"' ]] ||
  fail "the later notice with id 5 did not show: $(shown)"

# Advertisements never; an end a minute past hides.
past="$(date -d '-1 minute' '+%Y-%m-%d %H:%M')"
feed '{"notifications":[{"id":9,"url":"https://example.com/ad","isad":true},{"id":8,"url":"https://example.com/ended","enddate":"'"$past"'"}]}'
launch "$work/config-rank"
[[ -z "$(shown)" ]] || fail "an advertisement or an ended notice showed: $(shown)"

# "minruns" 3: hidden on the first two launches, shown on the third.
serverIn "$work/config-runs"
feed '{"notifications":[{"id":4,"url":"https://example.com/runs","minruns":3}]}'
for run in 1 2 3; do
  launch "$work/config-runs"
  if ((run < 3)); then
    [[ -z "$(shown)" ]] || fail "minruns 3 showed on launch $run"
  else
    [[ -n "$(shown)" ]] || fail "minruns 3 did not show on the third launch"
  fi
done
runCount="$(XDG_CONFIG_HOME="$work/config-runs" python3 -c 'import json,sys; print(json.load(open(sys.argv[1]))["runCount"])' "$work/config-runs/ardix/com.norvane.ardix.secondary.json")"
[[ "$runCount" == 3 ]] || fail "runCount is $runCount after three launches"

if ((failures > 0)); then
  echo "--- server"; cat "$work/server.log"
  exit 1
fi
echo "notices: ok"
