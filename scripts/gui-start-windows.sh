#!/usr/bin/env bash
# The start-up windows of the desktop application on a virtual display,
# with a notices feed served by python3's http.server on this machine:
# "Disagree" ends the first launch and writes nothing; "Agree" stores the
# flag and the start window and the feed's notice follow; "Ignore" dismisses
# the notice for good; the update check shows the newer release's notice;
# a folder of two PDFs dragged from a GTK 4 drag source onto the drop area
# goes to application:openFiles:, a text file before a PDF is refused; the
# next launch skips the agreement; with "onLaunchShowGetStarted" false no
# start window opens until the "getstarted" action; an equal release build
# is "up-to-date". Runs itself under dbus-run-session and xvfb-run; exits 77
# (skipped) when a tool or python3's GTK 4 binding is missing.
#
# Usage: scripts/gui-start-windows.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: gui-start-windows.sh BUILD_FOLDER}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_GUI_START_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool gdbus jq python3
  if ! /usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "4.0")' 2>/dev/null; then
    echo "python3-gi with GTK 4 is missing: skipped"
    exit 77
  fi
  guiPrepare
  export GSK_RENDERER=cairo
  guiRunInner ARDIX_GUI_START_INNER 1280x800x24 "$0" "$build"
fi

work="$ARDIX_GUI_START_INNER"
guiInner "$root"
action() {
  gdbus call --session --timeout 120 --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null || fail "the $1 action failed"
}
# press TITLE KEYS: focuses the visible window so named and presses KEYS.
press() {
  if ! waitFor 300 xdotool search --onlyvisible --name "^$1\$"; then
    fail "no window named $1"
    return
  fi
  local window
  window="$(xdotool search --onlyvisible --name "^$1\$" | head -1)"
  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool key --clearmodifiers "$2"
}
# Pictures of the screen for a failure's study, kept where
# ARDIX_GUI_START_SHOTS names a folder.
shot() {
  if [[ -n "${ARDIX_GUI_START_SHOTS:-}" ]]; then import -window root "$ARDIX_GUI_START_SHOTS/$1.png" || true; fi
}
secondary="$XDG_CONFIG_HOME/ardix/com.norvane.ardix.secondary.json"
flag() { jq -r ".$1" "$secondary" 2>/dev/null || echo null; }
flagIs() { [[ "$(flag "$1")" == "$2" ]]; }
logCount() { grep -c "$1" "$ARDIX_UI_LOG" || true; }
# Starts a new UI log for the next launch; the old one is kept.
phase() {
  cat "$ARDIX_UI_LOG" >>"$work/ui-all.log"
  : >"$ARDIX_UI_LOG"
}

server=""
pids=()
cleanup() {
  for pid in "${pids[@]}" "$server"; do [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
mkdir -p "$work/site/notifications/ardix"
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/site" "$port" 2>"$work/server.log" >/dev/null &
server=$!
feed() { printf '%s' "$1" >"$work/site/notifications/ardix/main.json"; }
build_number="$("$build/ardix-dev" identity | jq -r ".bundleBuildNumber // empty" 2>/dev/null || true)"
[[ -n "$build_number" ]] || build_number=1
newer=$((build_number + 1))

# 1. Disagree: the process ends and nothing is written.
"$build/ardix" --gui >"$work/launch1.out" 2>&1 &
launch=$!
pids+=("$launch")
press 'License Agreement' alt+d
waitFor 300 bash -c "! kill -0 $launch" || fail "Disagree did not end the application"
[[ "$(flag hasShownEULAWindow)" == null ]] || fail "Disagree wrote the agreement flag"
[[ "$(logCount '"event":"launched"')" == 0 ]] || fail "the launch went on after Disagree"

# 2. Agree: the flag, the start window, the feed's notice; Ignore.
"$build/ardix-dev" write-text noticesServer "http://127.0.0.1:$port" >/dev/null
feed '{"notifications":[{"id":5,"url":"https://example.com/news"},{"id":2,"url":"https://example.com/release?build='"$newer"'","isad":true}]}'
"$build/ardix" --gui >"$work/launch2.out" 2>&1 &
launch=$!
pids+=("$launch")
guiAwaitApp "$launch" "$work/launch2.out" 600 xdotool search --onlyvisible --name '^License Agreement$'
if [[ -n "${ARDIX_GUI_START_SCREENSHOT:-}" ]]; then import -window root "$ARDIX_GUI_START_SCREENSHOT" || true; fi
press 'License Agreement' alt+a
waitFor 300 grep -q '"event":"launched"' "$ARDIX_UI_LOG" || fail "Agree did not go on"
[[ "$(flag hasShownEULAWindow)" == true ]] || fail "Agree did not store hasShownEULAWindow"
waitFor 300 xdotool search --onlyvisible --name '^Get Started$' || fail "no start window"
waitFor 300 grep -q '"event":"noticeShown","id":5' "$ARDIX_UI_LOG" || fail "the notice did not show"
shot notice
press 'Notice' alt+i
shot ignored
waitFor 60 flagIs ignoreNotificationId_5 true || fail "Ignore did not store its flag"
[[ "$(grep -c 'GET /notifications/ardix/main.json' "$work/server.log")" == 1 ]] ||
  fail "not exactly one GET of the feed"

# 3. The update check shows the newer release's notice.
action checkforupdate
waitFor 120 grep -q '"event":"noticeShown","id":2' "$ARDIX_UI_LOG" || fail "the update check showed no release"
press 'Notice' alt+c

# 4. Drops from a GTK 4 drag source.
mkdir -p "$work/docs/two" "$work/docs/mixed"
printf '%%PDF-1.4\n' >"$work/docs/two/a.pdf"
printf '%%PDF-1.4\n' >"$work/docs/two/b.pdf"
printf 'plain text\n' >"$work/docs/mixed/note.txt"
printf '%%PDF-1.4\n' >"$work/docs/mixed/c.pdf"
# drag FILES...: drags them from a source window onto the drop area.
drag() {
  /usr/bin/python3 "$root/testing/start/drag_source.py" "$@" >"$work/drag.out" 2>&1 &
  local source=$!
  if waitFor 60 xdotool search --onlyvisible --name '^Drag Source$'; then
    local window start main
    window="$(xdotool search --onlyvisible --name '^Drag Source$' | head -1)"
    start="$(xdotool search --onlyvisible --name '^Get Started$' | head -1)"
    # Without a window manager every window opens at 0,0: the application's
    # own window moves below the start window.
    main="$(xdotool search --onlyvisible --name '^Ardix$' | head -1)"
    [[ -n "$main" ]] && xdotool windowmove "$main" 0 450
    xdotool windowmove --sync "$start" 0 0 2>/dev/null || xdotool windowmove "$start" 0 0
    xdotool windowmove --sync "$window" 800 0 2>/dev/null || xdotool windowmove "$window" 800 0
    sleep 1
    xdotool mousemove --sync 900 100 mousedown 1
    for x in 880 850 800 700 600 500 400 300 200 150; do
      xdotool mousemove --sync "$x" 120
      sleep 0.1
    done
    sleep 1
    xdotool mouseup 1
  else
    fail "no drag source window"
  fi
  sleep 2
  kill "$source" 2>/dev/null || true
  wait "$source" 2>/dev/null || true
}
drag "$work/docs/two"
shot dropped
waitFor 120 grep -q '"call":"application:openFiles:","paths":\[.*a\.pdf.*\]' "$ARDIX_UI_LOG" ||
  fail "the dropped folder did not reach application:openFiles:"
grep '"call":"application:openFiles:"' "$ARDIX_UI_LOG" | grep -q 'b\.pdf' ||
  fail "the dropped folder's second PDF was not handed over"
# The documents' alerts.
for name in a.pdf b.pdf; do
  if waitFor 120 xdotool search --onlyvisible --name '^[ab]\.pdf$'; then press '[ab]\.pdf' Return; fi
done
before="$(logCount '"call":"application:openFiles:"')"
drag "$work/docs/mixed/note.txt" "$work/docs/mixed/c.pdf"
sleep 2
[[ "$(logCount '"call":"application:openFiles:"')" == "$before" ]] ||
  fail "a drag with a text file first was dropped"
action quit
waitFor 300 bash -c "! kill -0 $launch" || fail "quit did not end the application"
wait "$launch" || fail "the application with its notice windows exited with status $?"

# 5. The next launch: no agreement, no ignored notice.
phase
"$build/ardix" --gui >"$work/launch3.out" 2>&1 &
launch=$!
pids+=("$launch")
waitFor 600 grep -q '"event":"launched"' "$ARDIX_UI_LOG" || fail "the next launch did not start"
[[ "$(logCount 'License Agreement')" == 0 ]] || fail "the agreement came again"
waitFor 60 grep -q '"title":"Get Started"' "$ARDIX_UI_LOG" || fail "no start window on the next launch"
sleep 3
[[ "$(logCount '"event":"noticeShown","id":5')" == 0 ]] || fail "the ignored notice showed again"
action quit
waitFor 300 bash -c "! kill -0 $launch" || fail "quit did not end the application"

# 6. No start window at launch while the setting is off; the action opens it.
# An equal release build is up-to-date.
"$build/ardix-dev" write onLaunchShowGetStarted false >/dev/null
feed '{"notifications":[{"id":2,"url":"https://example.com/release?build='"$build_number"'","isad":true}]}'
phase
"$build/ardix" --gui >"$work/launch4.out" 2>&1 &
launch=$!
pids+=("$launch")
waitFor 600 grep -q '"event":"launched"' "$ARDIX_UI_LOG" || fail "the fourth launch did not start"
sleep 3
[[ "$(logCount '"title":"Get Started"')" == 0 ]] || fail "the start window opened with the setting off"
action getstarted
waitFor 120 xdotool search --onlyvisible --name '^Get Started$' || fail "the getstarted action showed no window"
waitFor 60 grep -q '"event":"log","text":"The notices feed' "$ARDIX_UI_LOG" || sleep 3
# The alert runs modally inside the action: the call waits for its answer.
action checkforupdate &
checking=$!
waitFor 120 grep -q '"message":"You are up-to-date!"' "$ARDIX_UI_LOG" || fail "an equal build was not up-to-date"
press 'You are up-to-date!' Return
wait "$checking"
action quit
waitFor 300 bash -c "! kill -0 $launch" || { fail "quit did not end the application"; kill "$launch"; }

if ((failures > 0)); then
  phase
  echo "--- UI log"; cat "$work/ui-all.log"
  for out in "$work"/launch*.out; do echo "--- $out"; tail -20 "$out"; done
  echo "--- server"; cat "$work/server.log"
  exit 1
fi
echo "gui start windows: ok"
