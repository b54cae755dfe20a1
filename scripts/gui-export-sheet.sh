#!/usr/bin/env bash
# The export sheet on a virtual display: the "exportsheet" action shows it
# over the document window; on the PNG tab (Alt+P) Alt+T ticks
# "Transparent background" and 144 typed in the resolution field (Alt+R)
# is stored as "exportImageResolution", Export asks for the destination and Escape cancels the chooser; shown again, the sheet is on
# the PNG tab with the box ticked. On the IDML tab, Export and the path of a
# folder that does not exist yet typed after Ctrl+L in the save chooser
# write a package into that folder whose first entry is "mimetype". The open-in commands of
# targets with no installation are disabled (their menu state in the UI
# log). The Acrobat command with "openIn_acrobat" = "specificInstall" and
# "openInLocation_acrobat" naming a fake viewer's desktop ID (in the fresh
# XDG_DATA_HOME) starts the viewer with the document (its log) and records
# one open event (ARDIX_ANALYTICS_LOG); with the viewer's entry removed it
# fails with "No Application found at the Selected Path:". A second entry
# registered as an Acrobat installation ("openInInstallations_acrobat")
# keeps the command enabled meanwhile: without any, the command is disabled
# as soon as the chosen entry goes, and D-Bus activations of a disabled
# action are dropped. In belvo, the InDesign command on an InDesign CS6
# document with only a CS5 installation shows the page about the version
# choice over the window (Close takes it away) and starts CS5 with an IDML
# export. Runs itself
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
  checkRequire Xvfb dbus-run-session xdotool gdbus jq unzip
  checkSamples "$sample"
  guiPrepare
  guiAgreementAccepted
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/Brochure.pdf"
  # The fake viewer logs each file it is started with; two entries start it.
  mkdir -p "$work/data/applications"
  printf '#!/bin/sh\nfor file in "$@"; do printf "%%s\\n" "$file" >>"%s/viewer.log"; done\n' \
    "$work" >"$work/viewer.sh"
  chmod +x "$work/viewer.sh"
  for entry in fake-viewer "fake-acrobat"; do
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s %%F\nMimeType=application/pdf;\n' \
      "$entry" "$work/viewer.sh" >"$work/data/applications/$entry.desktop"
  done
  jq '. + {"openIn_acrobat": "specificInstall", "openInLocation_acrobat": "fake-viewer.desktop",
           "openInInstallations_acrobat": "fake-acrobat.desktop", "shareAnalyticsData": true}' \
    "$work/config/ardix/com.norvane.ardix.json" >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  # belvo (InDesign documents) with a CS5 installation only.
  indd="$corpus/indd/jorisros-IDMLlib-example.indd"
  if [[ -f "$indd" ]]; then
    cp "$indd" "$work/docs/Example.indd"
    printf '[Desktop Entry]\nType=Application\nName=Fake Layout\nExec=%s %%F\n' "$work/viewer.sh" \
      >"$work/data/applications/fake-layout.desktop"
    cp "$work/config/ardix/com.norvane.ardix.secondary.json" \
      "$work/config/ardix/com.norvane.belvo.secondary.json"
    echo '{"onLaunchShowGetStarted": false, "openInInstallations_indesign": "fake-layout.desktop=7.0"}' \
      >"$work/config/ardix/com.norvane.belvo.json"
  fi
  guiRunInner ARDIX_GUI_EXPORT_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_EXPORT_INNER"
guiInner "$root"
export ARDIX_ANALYTICS_LOG="$work/analytics.log"
store="$XDG_CONFIG_HOME/ardix/com.norvane.ardix.json"
visible() { xdotool search --onlyvisible --name "^$1\$"; }
activate() {
  gdbus call --session --timeout 120 --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate "$1" '[]' '{}' >/dev/null
}
sheetShown() { grep '"kind":"exportSheet"' "$ARDIX_UI_LOG" | wc -l; }
keys() {
  local window
  window="$(visible Export | head -1 || true)"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || true
  xdotool key --window "$window" --delay 150 "$@"
}

"$build/ardix" --gui "$work/docs/Brochure.pdf" >"$work/ardix.out" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
guiAwaitApp "$app" "$work/ardix.out" 600 visible 'Brochure.pdf - PDF'
waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
  fail "the processing sheet did not go"

# No InDesign, QuarkXPress, Illustrator or Affinity Publisher is installed.
for action in openinindesign openinquarkxpress openinillustrator openinpublisher; do
  waitFor 60 grep -q "\"action\":\"$action\",\"enabled\":false" "$ARDIX_UI_LOG" ||
    fail "$action is not disabled"
done

activate exportsheet || fail "the exportsheet action failed"
# A user's first export sheet comes after the sheet about where exports are
# saved, once: Continue, the first of its two buttons along the bottom.
waitFor 60 visible 'Where Exports Are Saved' || fail "no sheet about where exports are saved"
saved="$(visible 'Where Exports Are Saved' | head -1)"
sleep 1
eval "$(xdotool getwindowgeometry --shell "$saved")"
xdotool mousemove --window "$saved" $((WIDTH / 4)) $((HEIGHT - 18)) click 1
waitFor 30 bash -c "! xdotool search --onlyvisible --name '^Where Exports Are Saved\$' >/dev/null" ||
  fail "the sheet about where exports are saved did not go"
grep -q '"event":"alertAnswer","message":"Where Exports Are Saved","response":1000' "$ARDIX_UI_LOG" ||
  fail "Continue did not answer the sheet about where exports are saved"
waitFor 120 visible Export || fail "no export sheet"
[[ "$(sheetShown)" == 1 ]] || fail "the sheet was not logged"
# The PNG tab by its mnemonic, then the transparent box.
keys alt+p
waitFor 20 bash -c "grep '\"event\":\"exportSheetTab\"' '$ARDIX_UI_LOG' | tail -1 | grep -q '\"tab\":\"PNG\"'" ||
  fail "the PNG tab was not chosen"
keys alt+t
sleep 1
# The resolution field by its mnemonic: 144 dpi typed.
keys alt+r ctrl+a
xdotool type --delay 60 144
keys Tab
sleep 1
keys alt+e
waitFor 60 grep -q '"event":"exportSheetExport","tab":"PNG"' "$ARDIX_UI_LOG" || fail "Export was not pressed"
waitFor 60 grep -q '"event":"saveChooser"' "$ARDIX_UI_LOG" || fail "no save chooser"
sleep 2
xdotool key --delay 150 Escape
sleep 2
[[ "$(jq -r '.export_PNG_transparent_bg // empty' "$store")" == 1 ]] ||
  fail "the transparent box was not stored for PNG"
[[ "$(jq -r '.exportImageResolution // empty' "$store")" == 144 ]] ||
  fail "the typed resolution was not stored: $(jq -r '.exportImageResolution // empty' "$store")"
# The first save chooser, with no folder stored, started in the home folder
# (no documents folder is set up here), not in the working folder; its folder
# is kept as the last used one even when cancelled.
last="$(jq -r '.saveOpenLastUsedPath // empty' "$store")"
[[ "$last" == "$HOME" ]] || fail "the first save chooser started in \"$last\", not in $HOME"

activate exportsheet || fail "the exportsheet action failed again"
waitFor 120 bash -c "[[ \$(grep -c '\"kind\":\"exportSheet\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
  fail "the sheet did not show again"
grep '"kind":"exportSheet"' "$ARDIX_UI_LOG" | tail -1 | grep -q '"tab":"PNG"' ||
  fail "the sheet did not reopen on the PNG tab"

# The IDML tab, then a new folder typed in the save chooser.
keys alt+i
waitFor 20 bash -c "grep '\"event\":\"exportSheetTab\"' '$ARDIX_UI_LOG' | tail -1 | grep -q '\"tab\":\"IDML\"'" ||
  fail "the IDML tab was not chosen"
keys alt+e
waitFor 60 bash -c "[[ \$(grep -c '\"event\":\"saveChooser\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
  fail "no save chooser for IDML"
sleep 2
# The chooser names the package's folder; the typed one does not exist yet
# (its parent must: the chooser refuses a path through a missing folder).
mkdir -p "$work/exports"
target="$work/exports/New Folder_idml"
xdotool key --clearmodifiers --delay 150 ctrl+l
sleep 1
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 40 "$target"
sleep 1
xdotool key --clearmodifiers Return
waitFor 60 bash -c "grep '\"event\":\"chooserAnswer\"' '$ARDIX_UI_LOG' | tail -1 | grep -q '\"ok\":true'" ||
  fail "the save chooser did not take the typed path"
package=""
waitFor 300 bash -c "find '$target' -name '*.idml' -size +0 2>/dev/null | grep -q ." &&
  package="$(find "$target" -name '*.idml' | head -1)"
if [[ -z "$package" ]]; then
  fail "no package in the new folder: $(find "$work/exports" 2>/dev/null | tr '\n' ' ')"
else
  echo "package: ${package#"$work/"}"
  sleep 2
  [[ "$(unzip -Z1 "$package" | head -1)" == mimetype ]] || fail "the package does not start with mimetype"
fi

# The Acrobat command reaches the chosen viewer through the desktop.
waitFor 60 grep -q '"action":"openinacrobat","enabled":true' "$ARDIX_UI_LOG" ||
  fail "openinacrobat is not enabled"
activate openinacrobat || fail "the openinacrobat action failed"
waitFor 120 grep -qx "$work/docs/Brochure.pdf" "$work/viewer.log" ||
  fail "the viewer was not started with the document: $(cat "$work/viewer.log" 2>/dev/null)"
# A chosen application's opens are recorded as "open_in_userDefined".
waitFor 30 grep -q '"open_in_[A-Za-z]*"' "$ARDIX_ANALYTICS_LOG" || fail "no open event"
sleep 3
opens="$(grep -c '"open_in_[A-Za-z]*"' "$ARDIX_ANALYTICS_LOG" || true)"
[[ "$opens" == 1 ]] || fail "$opens open events instead of one"
# The viewer's entry goes: the next command fails with its message.
rm -f "$work/data/applications/fake-viewer.desktop"
sleep 4
activate openinacrobat || fail "the openinacrobat action failed again"
waitFor 120 grep -q '"informative":"No Application found at the Selected Path:' "$ARDIX_UI_LOG" ||
  fail "no alert about the removed viewer"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# belvo: an InDesign CS6 document and only a CS5 installation. The command
# exports IDML for CS5 and, meanwhile, the page explaining the version
# choice lies over the window; Close (focused, Return) takes it away.
if [[ -f "$work/docs/Example.indd" ]]; then
  : >"$ARDIX_UI_LOG"
  "$build/belvo" --gui "$work/docs/Example.indd" >>"$work/ardix.out" 2>&1 &
  app=$!
  guiAwaitApp "$app" "$work/ardix.out" 600 \
    grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG"
  : >"$work/viewer.log"
  gdbus call --session --timeout 120 --dest com.norvane.belvo --object-path /com/norvane/belvo \
    --method org.gtk.Actions.Activate openinindesign '[]' '{}' >/dev/null ||
    fail "the openinindesign action failed"
  waitFor 120 grep -q '"event":"onboardingPageShown","title":"Open in Adobe InDesign","help":false' \
    "$ARDIX_UI_LOG" || fail "the version choice's page did not show"
  waitFor 300 grep -q '\.idml$' "$work/viewer.log" ||
    fail "CS5 was not started with an IDML package: $(cat "$work/viewer.log")"
  document="$(xdotool search --onlyvisible --name '^Example\.indd' | head -1)"
  if [[ -n "$document" ]]; then
    xdotool windowactivate --sync "$document" >/dev/null 2>&1 || true
    xdotool key --window "$document" Return
    waitFor 30 grep -q '"event":"onboardingClosed","page":"onboarding-completedOpenInId"' \
      "$ARDIX_UI_LOG" || fail "Close did not take the page away"
  else
    fail "no window for Example.indd"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
else
  echo "jorisros-IDMLlib-example.indd is missing: the version choice's page not checked"
fi
if ((failures > 0)); then
  echo "--- output"
  grep -A14 "READ of\|WRITE of\|freed by\|previously allocated" "$work/ardix.out" |
    grep -v "sigc\|invoke\|functional" | head -60 || true
  echo "--- last lines of the output"
  tail -n 30 "$work/ardix.out"
  echo "--- UI log"
  tail -40 "$ARDIX_UI_LOG"
  exit 1
fi
echo "export sheet: ok"
