#!/usr/bin/env bash
# The export sheet on a virtual display: the "exportsheet" action shows it
# over the document window; on the PNG tab (Alt+P) Alt+T ticks
# "Transparent background", Export asks for the destination and Escape cancels the chooser; shown again, the sheet is on
# the PNG tab with the box ticked. The open-in commands of targets with no
# installation are disabled (their menu state in the UI log). Runs itself
# under dbus-run-session and xvfb-run with fresh XDG folders (the agreement
# already accepted, no start window); exits 77 (skipped) when a tool or the
# sample is missing.
#
# Usage: scripts/gui-export-sheet.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-export-sheet.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
if [[ -z "${ARDIX_GUI_EXPORT_INNER:-}" ]]; then
  guiRequire xvfb-run dbus-run-session xdotool gdbus jq
  if [[ ! -f "$sample" ]]; then
    echo "$sample is missing: skipped"
    exit 77
  fi
  guiPrepare
  guiAgreementAccepted
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/Brochure.pdf"
  guiRunInner ARDIX_GUI_EXPORT_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_EXPORT_INNER"
guiInner "$root"
store="$XDG_CONFIG_HOME/ardix/com.norvane.ardix.json"
visible() { xdotool search --onlyvisible --name "^$1\$"; }
activate() {
  gdbus call --session --timeout 120 --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null
}
sheetShown() { grep '"kind":"exportSheet"' "$ARDIX_UI_LOG" | wc -l; }
keys() {
  local window
  window="$(visible Export | head -1)"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --window "$window" --delay 150 "$@"
}

"$build/ardix" --gui "$work/docs/Brochure.pdf" >"$work/ardix.out" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
waitFor 600 visible 'Brochure.pdf - PDF' || fail "no document window"
waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
  fail "the processing sheet did not go"

# No InDesign, QuarkXPress, Illustrator or Affinity Publisher is installed.
for action in openinindesign openinquarkxpress openinillustrator openinpublisher; do
  waitFor 60 grep -q "\"action\":\"$action\",\"enabled\":false" "$ARDIX_UI_LOG" ||
    fail "$action is not disabled"
done

activate exportsheet || fail "the exportsheet action failed"
waitFor 120 visible Export || fail "no export sheet"
[[ "$(sheetShown)" == 1 ]] || fail "the sheet was not logged"
# The PNG tab by its mnemonic, then the transparent box.
keys alt+p
waitFor 20 bash -c "grep '\"event\":\"exportSheetTab\"' '$ARDIX_UI_LOG' | tail -1 | grep -q '\"tab\":\"PNG\"'" ||
  fail "the PNG tab was not chosen"
keys alt+t
sleep 1
keys alt+e
waitFor 60 grep -q '"event":"exportSheetExport","tab":"PNG"' "$ARDIX_UI_LOG" || fail "Export was not pressed"
waitFor 60 grep -q '"event":"saveChooser"' "$ARDIX_UI_LOG" || fail "no save chooser"
sleep 2
xdotool key --delay 150 Escape
sleep 2
[[ "$(jq -r '.export_PNG_transparent_bg // empty' "$store")" == 1 ]] ||
  fail "the transparent box was not stored for PNG"

activate exportsheet || fail "the exportsheet action failed again"
waitFor 120 bash -c "[[ \$(grep -c '\"kind\":\"exportSheet\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
  fail "the sheet did not show again"
grep '"kind":"exportSheet"' "$ARDIX_UI_LOG" | tail -1 | grep -q '"tab":"PNG"' ||
  fail "the sheet did not reopen on the PNG tab"

kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true
if ((failures > 0)); then
  echo "--- output"
  grep -A14 "READ of\|WRITE of\|freed by\|previously allocated" "$work/ardix.out" |
    grep -v "sigc\|invoke\|functional" | head -60 || true
  echo "--- UI log"
  tail -40 "$ARDIX_UI_LOG"
  exit 1
fi
echo "export sheet: ok"
