#!/usr/bin/env bash
# The preferences window on a virtual display: "ardix://preferences/automation"
# shows it on the automation tab, titled "Automation"; "…/idml" reuses the
# same window on the IDML tab; "…/General" is refused;
# the "preferences" action shows it again on the last tab; the tab switcher's
# fourth tab is "Open In". On the automation tab the PNG switch, the
# chosen-folder radio and the folder chooser store their settings, and a
# document opened then is exported as PNG pages into that folder. Runs itself under dbus-run-session and
# xvfb-run with fresh XDG folders (the agreement already accepted, no start
# window); exits 77 (skipped) when a tool is missing.
#
# Usage: scripts/gui-preferences.sh BUILD_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: gui-preferences.sh BUILD_FOLDER}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_GUI_PREFS_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool gdbus jq
  guiPrepare
  guiAgreementAccepted
  export GSK_RENDERER=cairo
  guiRunInner ARDIX_GUI_PREFS_INNER 1280x800x24 "$0" "$build"
fi

work="$ARDIX_GUI_PREFS_INNER"
guiInner "$root"
store="$XDG_CONFIG_HOME/ardix/com.norvane.ardix.json"
shot() {
  if [[ -n "${ARDIX_GUI_PREFS_SHOTS:-}" ]] && command -v import >/dev/null; then
    import -window root "$ARDIX_GUI_PREFS_SHOTS/$1.png" || true
  fi
}
visible() { xdotool search --onlyvisible --name "^$1\$"; }
lastTab() { grep '"event":"preferencesWindow"' "$ARDIX_UI_LOG" | grep '"tab"' | tail -1; }

"$build/ardix" --gui 'ardix://preferences/automation' >"$work/launch.out" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
guiAwaitApp "$app" "$work/launch.out" 600 visible Automation
lastTab | grep -q '"tab":"automation"' || fail "not on the automation tab"
shot automation
window="$(visible Automation | head -1)"

# The automation pane: its PNG switch and its chosen-folder radio by their
# mnemonics, then the folder field (Alt+F) runs a folder chooser; a document
# opened afterwards is exported as PNG pages into that folder.
setting() { jq -r ".$1 // empty" "$store"; }
# Keys typed (not sent to a window: GTK drops sent events) go to the window
# under the pointer, as no window manager gives the focus.
paneKeys() {
  xdotool mousemove --window "$window" 10 10
  sleep 0.5
  xdotool key --clearmodifiers --delay 150 "$@"
}
paneKeys alt+n
waitFor 30 bash -c "[[ \"\$(jq -r '.onDocumentOpenExportPng // empty' '$store')\" == true ]]" ||
  fail "the PNG switch did not store onDocumentOpenExportPng"
paneKeys alt+c
waitFor 30 bash -c "[[ \"\$(jq -r '.onDocumentOpenExportToAbsolute // empty' '$store')\" == true ]]" ||
  fail "the chosen-folder radio did not store onDocumentOpenExportToAbsolute"
mkdir -p "$work/exports"
choosers="$(grep -c '"event":"chooser"' "$ARDIX_UI_LOG" || true)"
paneKeys alt+f
if waitFor 60 bash -c "(( \$(grep -c '\"event\":\"chooser\"' '$ARDIX_UI_LOG') > $choosers ))"; then
  sleep 2
  xdotool key --clearmodifiers --delay 150 ctrl+l
  sleep 1
  xdotool type --delay 40 "$work/exports/"
  sleep 1
  xdotool key --clearmodifiers Return
  waitFor 60 bash -c "[[ \"\$(jq -r '.onDocumentOpenExportTo // empty' '$store')\" == '$work/exports' ]]" ||
    fail "the folder chooser did not store onDocumentOpenExportTo: $(setting onDocumentOpenExportTo)"
else
  fail "the folder field ran no chooser"
fi
shot automation-set
if [[ "$(setting onDocumentOpenExportTo)" == "$work/exports" ]]; then
  mkdir -p "$work/docs"
  cp "$root/samples/sample.pdf" "$work/docs/Brochure.pdf"
  "$build/ardix" "$work/docs/Brochure.pdf" >"$work/open.out" 2>&1 || fail "the document was refused"
  waitFor 600 bash -c "ls '$work/exports/Brochure_png/'*.png" ||
    fail "no PNG pages in the chosen folder: $(find "$work/exports" | tr '\n' ' ')"
  [[ -z "$(ls -A "$work/docs" | grep -v '^Brochure.pdf$')" ]] ||
    fail "results were written next to the document: $(ls "$work/docs")"
fi

"$build/ardix" 'ardix://preferences/idml' >"$work/second.out" 2>&1 || fail "preferences/idml was refused"
waitFor 120 visible IDML || fail "no window titled IDML"
[[ "$(visible IDML | head -1)" == "$window" ]] || fail "idml opened another window"
if "$build/ardix" 'ardix://preferences/General' >"$work/third.out" 2>&1; then
  fail "preferences/General was taken"
fi

# The menu's action shows the window again on the same tab.
gdbus call --session --timeout 120 --dest com.norvane.ardix --object-path /com/norvane/ardix \
  --method org.gtk.Actions.Activate preferences '[]' '{}' >/dev/null || fail "the preferences action failed"
waitFor 120 visible IDML || fail "reopening did not show the IDML tab"
lastTab | grep -q '"tab":"idml"' || fail "reopening changed the tab"
shot reopened

# The fourth tab is open_in.
"$build/ardix" 'ardix://preferences/open_in' >/dev/null 2>&1 || fail "preferences/open_in was refused"
waitFor 120 visible 'Open In' || fail "no window titled Open In"
lastTab | grep -q '"tab":"open_in"' || fail "not on the open-in tab"

"$build/ardix" 'ardix://preferences/general' >/dev/null 2>&1 || fail "preferences/general was refused"
waitFor 120 visible General || fail "no window titled General"
shot general

kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
if ((failures > 0)); then
  echo "--- ui log"; tail -40 "$ARDIX_UI_LOG"; cat "$work/launch.out" | tail -20
  exit 1
fi
echo "preferences window: ok"
