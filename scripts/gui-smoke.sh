#!/usr/bin/env bash
# Smoke test of the desktop application on a virtual display: ardix --gui
# starts with the agreement, and after "Agree" shows the start window and
# its own window; a second process's URL goes to the running
# one (a refused URL exits 1 there and is logged by the first); the "about"
# action, activated over D-Bus, shows "About Ardix"; the "open" action shows
# the chooser and Escape closes it; "quit" ends it. Runs itself under
# dbus-run-session and xvfb-run with fresh XDG folders; exits 77 (skipped)
# when those tools or xdotool are missing.
#
# Usage: scripts/gui-smoke.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: gui-smoke.sh BUILD_FOLDER}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_GUI_SMOKE_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool gdbus jq
  guiPrepare
  guiRunInner ARDIX_GUI_SMOKE_INNER 1024x768x24 "$0" "$build"
fi

work="$ARDIX_GUI_SMOKE_INNER"
guiInner "$root"
# The waits are long: a sanitizer build of a GTK program starts slowly on a
# busy machine, and the test must not fail for that.
action() {
  gdbus call --session --timeout 300 --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null || fail "the $1 action failed"
}

"$build/ardix" --gui >"$work/first.out" 2>&1 &
first=$!
# A fresh configuration shows the agreement first; "Agree" (Alt+A) stores
# the flag in the secondary settings and the start window follows.
guiAwaitApp "$first" "$work/first.out" 600 xdotool search --onlyvisible --name '^License Agreement$'
agreement="$(xdotool search --onlyvisible --name '^License Agreement$' | head -1)"
xdotool windowfocus --sync "$agreement" 2>/dev/null || true
xdotool key --clearmodifiers alt+a
waitFor 600 grep -q '"event":"launched"' "$ARDIX_UI_LOG" || fail "ardix --gui did not start"
secondary="$XDG_CONFIG_HOME/ardix/com.norvane.ardix.secondary.json"
[[ "$(jq '.hasShownEULAWindow' "$secondary" 2>/dev/null)" == true ]] ||
  fail "Agree did not store hasShownEULAWindow"
waitFor 300 xdotool search --onlyvisible --name '^Get Started$' || fail "no start window"
waitFor 300 xdotool search --onlyvisible --name '^Ardix$' || fail "no window named Ardix"

status=0
"$build/ardix" 'ardix://nothing/' >"$work/second.out" 2>&1 || status=$?
[[ "$status" == 1 ]] || fail "the second instance's refused URL exited $status, not 1"
grep -q 'processURL: FAILED' "$ARDIX_UI_LOG" || fail "the first instance did not log the failure"

action about
waitFor 300 xdotool search --onlyvisible --name '^About Ardix$' || fail "the about action showed no About Ardix"
# A picture of the screen with the About window, kept where
# ARDIX_GUI_SMOKE_SCREENSHOT names.
if [[ -n "${ARDIX_GUI_SMOKE_SCREENSHOT:-}" ]]; then
  import -window root "$ARDIX_GUI_SMOKE_SCREENSHOT" || fail "import could not take the screen"
fi

action open
if waitFor 300 xdotool search --onlyvisible --name '^Open$'; then
  chooser="$(xdotool search --onlyvisible --name '^Open$' | head -1)"
  xdotool windowfocus --sync "$chooser" 2>/dev/null || true
  xdotool key --clearmodifiers Escape
  waitFor 300 grep -q '"event":"chooserAnswer","ok":false' "$ARDIX_UI_LOG" ||
    fail "Escape did not close the chooser"
else
  fail "the open action showed no chooser"
fi

# The export URL opens a conversion window that ends with Close and closes
# itself 5 seconds later; a PDF header followed by garbage fails and the
# window stays. Links name files inside the home folder only.
docs="$HOME/docs"
mkdir -p "$docs"
corpusPDF="$root/../shared/corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
slowPDF="$root/../shared/corpus/pdf/pdfjs-tracemonkey.pdf"
if [[ -f "$corpusPDF" && -f "$slowPDF" ]]; then
  cp "$corpusPDF" "$docs/Good.pdf"
  cp "$slowPDF" "$docs/Long.pdf"
  chmod u+w "$docs/Good.pdf" "$docs/Long.pdf"
  "$build/ardix" "ardix://export/?filepath=$docs/Good.pdf&format=idml" >"$work/export.out" 2>&1 ||
    fail "the export URL was refused: $(cat "$work/export.out")"
  timeout 300 xdotool search --sync --name '^Convert - Good\.pdf$' >/dev/null ||
    fail "no window named Convert - Good.pdf"
  waitFor 300 grep -q '"button":"Close"' "$ARDIX_UI_LOG" || fail "the conversion did not end with Close"
  waitFor 60 bash -c "! xdotool search --onlyvisible --name '^Convert - Good\.pdf$'" ||
    fail "the conversion window did not close itself"
  # An installed application (named by its desktop ID) whose program is
  # gone while a long document converts and comes back after three failed
  # opens: the failed-open alert comes three times, and "Try to Open Again"
  # (the default button) then opens the result and moves on. The link is
  # only taken while the program is there.
  mkdir -p "$XDG_DATA_HOME/applications"
  printf '#!/bin/sh\nexit 0\n' >"$work/opener.sh"
  chmod +x "$work/opener.sh"
  printf '[Desktop Entry]\nType=Application\nName=Opener\nExec=%s %%f\n' "$work/opener.sh" \
    >"$XDG_DATA_HOME/applications/ardix-smoke-opener.desktop"
  "$build/ardix" "ardix://export/?filepath=$docs/Long.pdf&format=idml&destinationPath=$docs/Opened.idml&appURL=ardix-smoke-opener.desktop" \
    >"$work/opener.out" 2>&1 || fail "the export URL with appURL was refused: $(cat "$work/opener.out")"
  rm "$work/opener.sh"
  for attempt in 1 2 3; do
    # The count is taken anew on each try of the wait.
    if ! waitFor 300 bash -c '(($(grep -c "\"event\":\"alert\",\"message\":\"Failed to Open in" "$1") >= $2))' \
        alertCount "$ARDIX_UI_LOG" "$attempt"; then
      fail "the failed-open alert did not come a ${attempt}. time"
      break
    fi
    if ((attempt == 3)); then
      printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' "$work/opened.log" >"$work/opener.sh"
      chmod +x "$work/opener.sh"
    fi
    waitFor 60 xdotool search --onlyvisible --name '^Failed to Open in' || fail "no failed-open dialog"
    dialog="$(xdotool search --onlyvisible --name '^Failed to Open in' | head -1)"
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key --clearmodifiers Return
    waitFor 60 grep -q "\"event\":\"alertAnswer\".*\"response\":1000" "$ARDIX_UI_LOG" || true
    sleep 1
  done
  waitFor 120 grep -q '"status":"Opened in' "$ARDIX_UI_LOG" || fail "the fourth try did not open the result"
  [[ "$(grep -c '"event":"alert","message":"Failed to Open in' "$ARDIX_UI_LOG")" == 3 ]] ||
    fail "the failed-open alert did not come exactly three times"
fi
printf '%%PDF-1.4\n%s\n' "$(head -c 2000 /dev/urandom | base64 -w0)" >"$docs/Bad.pdf"
"$build/ardix" "ardix://export/?filepath=$docs/Bad.pdf&format=idml" >"$work/bad.out" 2>&1 ||
  fail "the export URL of Bad.pdf was refused"
timeout 300 xdotool search --sync --name '^Convert - Bad\.pdf$' >/dev/null ||
  fail "no window named Convert - Bad.pdf"
waitFor 300 grep -q '"status":"Conversion Failed!"' "$ARDIX_UI_LOG" || fail "Bad.pdf did not fail"
sleep 7
xdotool search --onlyvisible --name '^Convert - Bad\.pdf$' >/dev/null ||
  fail "the failed conversion's window did not stay"

# Quitting while a conversion runs cancels it, and the application ends
# cleanly once the conversion has stopped (the status is checked below).
if [[ -f "$docs/Long.pdf" ]]; then
  "$build/ardix" "ardix://export/?filepath=$docs/Long.pdf&format=idml&destinationPath=$docs/Quit.idml" \
    >"$work/quit.out" 2>&1 || fail "the export URL before quitting was refused: $(cat "$work/quit.out")"
  waitFor 300 bash -c '(($(grep -c "\"status\":\"Reading Page (2 of 14)" "$1") >= 2))' \
    readCount "$ARDIX_UI_LOG" || fail "the conversion before quitting did not start reading"
fi

action quit
waitFor 300 bash -c "! kill -0 $first" || { fail "quit did not end the application"; kill "$first"; }
wait "$first" || fail "the application exited with status $?"

if [[ -n "${ARDIX_GUI_SMOKE_LOG:-}" ]]; then cp "$ARDIX_UI_LOG" "$ARDIX_GUI_SMOKE_LOG"; fi
if ((failures > 0)); then
  # What the process wrote last (a sanitizer's report, a toolkit's fatal
  # message) says why; shown first so that a log cut short still holds it.
  echo "--- first instance, last lines"; tail -n 80 "$work/first.out"
  echo "--- UI log, last lines"; tail -n 40 "$ARDIX_UI_LOG" | cut -c1-400
  exit 1
fi
echo "gui smoke: ok"
