#!/usr/bin/env bash
# Nested list scrolling on a virtual display: in ardix-dev's test window a
# list at its top passes an upward wheel step (xdotool click 4) to the pane
# around it and scrolls itself on a downward one (click 5); with
# "inventoryAdvancedScroll" false it never passes a step on; a list shorter
# than its visible area passes every vertical step. Runs itself under
# dbus-run-session and xvfb-run with fresh XDG folders; exits 77 (skipped)
# when those tools or xdotool are missing.
#
# Usage: scripts/gui-nested-scroll.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: gui-nested-scroll.sh BUILD_FOLDER}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_GUI_NESTED_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool jq
  guiPrepare
  guiRunInner ARDIX_GUI_NESTED_INNER 800x600x24 "$0" "$build"
fi

work="$ARDIX_GUI_NESTED_INNER"
guiInner "$root"

# last FIELD: the field of the last position line.
last() { grep '"event":"nestedScroll",' "$ARDIX_UI_LOG" | tail -1 | jq -r ".$1"; }
# wheel BUTTON: one wheel step over the list; waits for the position line it
# brings (up to 10 s: a step the window keeps may bring none).
wheel() {
  local before
  before="$(grep -c '"event":"nestedScroll",' "$ARDIX_UI_LOG" || true)"
  xdotool mousemove --window "$window" 200 120 click "$1"
  waitFor 10 test "$(grep -c '"event":"nestedScroll",' "$ARDIX_UI_LOG")" -gt "$before" || true
  sleep 0.3
}

# session ROWS: opens the test window with a list of ROWS rows.
session() {
  : >"$ARDIX_UI_LOG"
  "$build/ardix-dev" nested-scroll-window "$1" >>"$work/dev.out" 2>&1 &
  app=$!
  guiAwaitApp "$app" "$work/dev.out" 120 xdotool search --onlyvisible --name '^Nested Scroll Test$'
  window="$(xdotool search --onlyvisible --name '^Nested Scroll Test$' | head -1)"
  waitFor 60 grep -q '"event":"nestedScrollReady"' "$ARDIX_UI_LOG" || fail "the pane was not placed"
  sleep 1
}
close() {
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

session 50
if [[ -n "$window" ]]; then
  pane="$(last pane)"
  wheel 4
  [[ "$(last list)" == 0 && "$(last pane)" != "$pane" ]] ||
    fail "an upward step at the list's top did not reach the pane ($pane -> $(last pane))"
  pane="$(last pane)"
  wheel 5
  [[ "$(last list)" != 0 && "$(last pane)" == "$pane" ]] ||
    fail "a downward step at the top did not scroll the list"
fi
close

"$build/ardix-dev" write inventoryAdvancedScroll false
session 50
if [[ -n "$window" ]]; then
  pane="$(last pane)"
  wheel 4
  wheel 4
  [[ "$(last pane)" == "$pane" ]] || fail "with the setting off a step reached the pane"
fi
close
"$build/ardix-dev" write inventoryAdvancedScroll true

session 2
if [[ -n "$window" ]]; then
  pane="$(last pane)"
  wheel 5
  [[ "$(last pane)" != "$pane" ]] || fail "a short list kept a downward step"
  pane="$(last pane)"
  wheel 4
  [[ "$(last pane)" != "$pane" ]] || fail "a short list kept an upward step"
fi
close

guiReport "nested scroll" "$work/dev.out"
