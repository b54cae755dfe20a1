#!/usr/bin/env bash
# The document window as a document viewer's on a virtual display, from a
# fresh configuration (the agreement accepted, tabs on by default): the
# thumbnail strip shows at once, beside the pages; two documents open as two
# tabs, each with a close button; Ctrl+I in the first document's detached
# inspector acts on that document while the second tab is shown; after a
# click on the first tab, Ctrl+I
# shows the first document's inspector and the export sheet, printing and
# the open-in commands act on it, not on the document opened last; F9 hides
# and shows the strip, Ctrl+? lists the keys; Ctrl+plus
# zooms in, End shows the last page and Home the first; Ctrl+W closes the
# shown tab only, keeping the window's size for its file, which the file
# opens at again. evrith shows a JPEG and a TIFF (their window appears and
# stays, with a page). Closing the window while one tab still reads closes
# none. A second instance's command for a damaged file returns at once
# while its alert waits in the window. Runs itself under dbus-run-session and xvfb-run with
# fresh XDG folders; exits 77 (skipped) when those tools, xdotool, jq,
# ImageMagick or the samples are missing.
#
# Usage: scripts/gui-document-tabs.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-document-tabs.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
first="$corpus/pdf/pdfjs-tracemonkey.pdf"
jpeg="$corpus/jpeg/pillow-hopper.jpg"
tiff="$corpus/tiff/file-type-fixture-bali.tif"
slow="$corpus/pdf/pdfplumber-chelsea_pdta.pdf"
if [[ -z "${ARDIX_GUI_TABS_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool jq gdbus import convert
  checkSamples "$first" "$jpeg" "$tiff"
  guiPrepare
  guiAgreementAccepted
  for suite in "" .secondary; do
    cp "$work/config/ardix/com.norvane.ardix$suite.json" "$work/config/ardix/com.norvane.evrith$suite.json"
  done
  # The sheet about where exports are saved has been seen (the export sheet
  # test shows it).
  echo '{"onboarding_pref_savepath": true}' >"$work/config/ardix/com.norvane.ardix.onboarding.json"
  mkdir -p "$work/docs"
  cp "$first" "$work/docs/A.pdf"
  cp "$first" "$work/docs/B.pdf"
  cp "$jpeg" "$work/docs/picture.jpg"
  cp "$tiff" "$work/docs/picture.tif"
  if [[ -f "$slow" ]]; then cp "$slow" "$work/docs/C.pdf"; fi
  guiRunInner ARDIX_GUI_TABS_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_TABS_INNER"
guiInner "$root"
# windowOf TITLE: the id the UI log gave the document window of that title.
windowOf() {
  grep -o "\"event\":\"documentWindow\",\"window\":\"[^\"]*\",\"title\":\"$1\"" "$ARDIX_UI_LOG" |
    head -1 | sed 's/.*"window":"\([^"]*\)".*/\1/'
}
# since MARK PATTERN: whether the UI log has PATTERN after its line MARK.
since() { tail -n +"$(($1 + 1))" "$ARDIX_UI_LOG" | grep -q "$2"; }
mark() { wc -l <"$ARDIX_UI_LOG"; }
# commandOn ACTION: the window the last ACTION command acted on.
commandOn() {
  grep -o "\"event\":\"documentCommand\",\"action\":\"$1\",\"window\":\"[^\"]*\"" "$ARDIX_UI_LOG" |
    tail -1 | sed 's/.*"window":"\([^"]*\)".*/\1/'
}
loaded() {
  [[ $(grep -c '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG") -ge "$1" ]]
}
actions() {
  gdbus call --session --dest "$1" --object-path "$2" --method "org.gtk.Actions.$3" "${@:4}"
}

"$build/ardix" --gui "$work/docs/A.pdf" >"$work/ardix.out" 2>&1 &
app=$!
guiAwaitApp "$app" "$work/ardix.out" 600 xdotool search --onlyvisible --name '^A.pdf - PDF$'
waitFor 600 loaded 1 || fail "A.pdf did not finish loading"
# The strip shows on a fresh configuration, at a size a user sees.
grep -q '"event":"thumbnailStrip","count":14' "$ARDIX_UI_LOG" || fail "no strip of 14 thumbnails"
host="$(xdotool search --onlyvisible --name '^A.pdf - PDF$' | head -1)"
# The notice that the preview is an estimate: a panel with its Ignore
# button over the pages' top left; Ignore keeps it away from later windows.
waitFor 60 grep -q '"event":"notice","message":"This Preview is only an ESTIMATE[^"]*","action":"Ignore"' "$ARDIX_UI_LOG" ||
  fail "the estimate notice showed no Ignore button"
for spot in "428 146" "420 150" "410 140" "440 155"; do
  read -r x y <<<"$spot"
  xdotool mousemove --window "$host" "$x" "$y" click 1
  sleep 1
  grep -q '"event":"popupAction","title":"Ignore"' "$ARDIX_UI_LOG" && break
done
waitFor 30 grep -q '"event":"popupHidden","message":"This Preview is only an ESTIMATE[^"]*","action":true' "$ARDIX_UI_LOG" ||
  fail "Ignore did not close the estimate notice"
jq -e '.ignorePreviewEstimatedPopup == true' "$work/config/ardix/com.norvane.ardix.onboarding.json" >/dev/null ||
  fail "Ignore was not stored"
guiSettledShot "$host" "$work/strip.png"
read -r width height < <(convert "$work/strip.png" -format '%w %h\n' info:)
# The right-hand strip: its column differs from the pasteboard's colour
# (thumbnails are white pages) over a good part of its height.
paper="$(convert "$work/strip.png" -crop "100x$((height - 200))+$((width - 110))+150" +repage \
  -colorspace gray -threshold 97% -format '%[fx:int(mean*100)]' info:)"
((paper >= 20)) || fail "no thumbnails at the window's right edge on a fresh configuration ($paper % white)"
jq -e 'has("thumbnailPositionValue") | not' "$work/config/ardix/com.norvane.ardix.json" >/dev/null ||
  fail "opening a window stored a strip size: $(jq -c .thumbnailPositionValue "$work/config/ardix/com.norvane.ardix.json")"

# A.pdf's inspector, detached, stays A.pdf's once B.pdf opens in front of
# it (checked below).
if ! guiPopover >/dev/null; then
  actions com.norvane.ardix /com/norvane/ardix Activate documentinfo '[]' '{}' >/dev/null || true
fi
guiDetachPopover || true
waitFor 30 xdotool search --onlyvisible --name '\[Document Inspector\]$' ||
  fail "Detach gave A.pdf no inspector window"

"$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 600 grep -q '"event":"documentTab","window":"[^"]*","tabs":2' "$ARDIX_UI_LOG" ||
  fail "B.pdf did not open as a second tab"
waitFor 600 loaded 2 || fail "B.pdf did not finish loading"
sleep 2

# The menu keys in A.pdf's detached inspector act on A.pdf, not on the tab
# its document window shows: Ctrl+I there puts A.pdf's inspector away.
waitFor 60 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "the window does not show B.pdf"
inspectorWindow="$(xdotool search --onlyvisible --name '\[Document Inspector\]$' | head -1)"
[[ -n "$inspectorWindow" ]] || fail "A.pdf's inspector window went when B.pdf opened"
xdotool windowfocus --sync "$inspectorWindow" 2>/dev/null || true
sleep 1
xdotool key --clearmodifiers ctrl+i
inspectorGone() { ! xdotool search --onlyvisible --name '\[Document Inspector\]$'; }
waitFor 30 inspectorGone || fail "Ctrl+I in A.pdf's inspector window did not put it away"
[[ "$(grep -c '"event":"popup",' "$ARDIX_UI_LOG")" == 1 ]] || fail "the ignored estimate notice came back for B.pdf"
a="$(windowOf 'A.pdf - PDF')"
b="$(windowOf 'B.pdf - PDF')"
echo "A.pdf in $a, B.pdf in $b"
[[ "$(commandOn documentinfo)" == "$a" ]] ||
  fail "Ctrl+I in A.pdf's inspector acted on $(commandOn documentinfo), not $a"
waitFor 60 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "the window does not show B.pdf"
host="$(xdotool search --onlyvisible --name '^B.pdf - PDF$' | head -1)"
xdotool windowfocus --sync "$host" 2>/dev/null || true

# The first tab: its label sits at the left of the tab bar, below the header
# bar. A click there shows A.pdf.
: >"$work/tabs.log"
for y in 60 64 56 70 52 76; do
  xdotool mousemove --window "$host" 60 "$y" click 1
  sleep 1
  if xdotool search --onlyvisible --name '^A.pdf - PDF$' >/dev/null 2>&1; then break; fi
done
waitFor 30 xdotool search --onlyvisible --name '^A.pdf - PDF$' || fail "a click on the first tab did not show A.pdf"
xdotool windowfocus --sync "$host" 2>/dev/null || true
sleep 1

# Ctrl+I: the shown document's inspector (hidden first when the setting
# showed it on opening).
inspector() {
  local at
  at="$(mark)"
  xdotool key --clearmodifiers ctrl+i
  waitFor 30 since "$at" '"event":"inspectorPopover\(Shown\|Closed\)"' || return 1
  since "$at" '"event":"inspectorPopoverShown","fileName":"A.pdf"'
}
inspector || inspector ||
  fail "Ctrl+I did not show A.pdf's inspector: $(grep -o '"event":"inspectorPopover[^}]*' "$ARDIX_UI_LOG" | tail -2)"
[[ "$(commandOn documentinfo)" == "$a" ]] || fail "Ctrl+I acted on $(commandOn documentinfo), not $a"
xdotool key --clearmodifiers ctrl+i
sleep 1

# The commands over D-Bus (no window need be active) act on the tab shown.
for action in exportsheet print openinacrobat; do
  # An open-in command without an application to reach stays disabled.
  described="$(actions com.norvane.ardix /com/norvane/ardix Describe "$action" 2>&1 || true)"
  if [[ "$described" != "((true,"* ]]; then
    echo "$action is disabled here: not checked"
    continue
  fi
  timeout 60 gdbus call --session --timeout 60 --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate "$action" '[]' '{}' >/dev/null 2>&1 &
  waitFor 30 bash -c "grep -q '\"documentCommand\",\"action\":\"$action\"' '$ARDIX_UI_LOG'" ||
    fail "$action did not act on a document"
  [[ "$(commandOn "$action")" == "$a" ]] || fail "$action acted on $(commandOn "$action"), not $a"
  # What it opened goes again (the sheet, its onboarding page, the print
  # dialog), as their close buttons would close them.
  sleep 3
  for shown in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name="$(xdotool getwindowname "$shown" 2>/dev/null || true)"
    [[ "$name" == *" - PDF" || "$name" == ardix ]] || guiCloseWindow "$shown" || true
  done
  sleep 2
done
grep -q '"kind":"exportSheet"' "$ARDIX_UI_LOG" || fail "no export sheet was shown"
sleep 2

# F9 hides the strip and shows it again at its size, stored as a drag's;
# Ctrl+? lists the keys.
xdotool windowfocus --sync "$host" 2>/dev/null || true
xdotool mousemove --window "$host" 500 500
xdotool key --clearmodifiers F9
waitFor 30 grep -q '"event":"thumbnailsToggled","shown":false' "$ARDIX_UI_LOG" || fail "F9 did not hide the strip"
xdotool key --clearmodifiers F9
waitFor 30 grep -q '"event":"thumbnailsToggled","shown":true,"value":150' "$ARDIX_UI_LOG" ||
  fail "F9 did not bring the strip back at 150: $(grep -o '"event":"thumbnailsToggled[^}]*' "$ARDIX_UI_LOG" | tail -1)"
xdotool key --clearmodifiers ctrl+question
waitFor 30 grep -q '"event":"window","title":"Keyboard Shortcuts"' "$ARDIX_UI_LOG" ||
  fail "Ctrl+? showed no keyboard shortcuts"
sleep 1
# It is modal: closed with Escape (or its close button), the document
# window takes input again.
sleep 1
xdotool key --clearmodifiers Escape
sleep 1
for shown in $(xdotool search --onlyvisible --name 'Shortcuts$' 2>/dev/null); do guiCloseWindow "$shown" || true; done
sleep 1
# The keys go to the pages again (no window manager gives the focus back).
xdotool mousemove --window "$host" 400 400 click 1
sleep 1

# Ctrl+plus zooms the shown document in; End goes to its last page, Home
# back to the first.
xdotool windowfocus --sync "$host" 2>/dev/null || true
before="$(grep -c "\"event\":\"documentWindow\",\"window\":\"$a\",\"zoom\"" "$ARDIX_UI_LOG" || true)"
xdotool mousemove --window "$host" 500 500
xdotool key --clearmodifiers ctrl+plus
waitFor 30 bash -c "[[ \$(grep -c '\"event\":\"documentWindow\",\"window\":\"$a\",\"zoom\"' '$ARDIX_UI_LOG') -gt $before ]]" ||
  fail "Ctrl+plus did not zoom A.pdf"
xdotool key --clearmodifiers End
waitFor 30 grep -q '"event":"scrollToPage","page":14,' "$ARDIX_UI_LOG" || fail "End did not show the last page"
xdotool key --clearmodifiers ctrl+Home
waitFor 30 bash -c "grep -o '\"event\":\"scrollToPage\",\"page\":[0-9]*' '$ARDIX_UI_LOG' | tail -1 | grep -q '\"page\":1\$'" ||
  fail "Ctrl+Home did not show the first page"

# Ctrl+W closes the shown tab only. The window's size is kept under the
# file's path as the tab closes.
xdotool windowsize --sync "$host" 1000 760 2>/dev/null || xdotool windowsize "$host" 1000 760
sleep 2
xdotool windowfocus --sync "$host" 2>/dev/null || true
xdotool key --clearmodifiers ctrl+w
waitFor 30 grep -q "\"event\":\"documentWindow\",\"window\":\"$a\",\"closed\":true" "$ARDIX_UI_LOG" ||
  fail "Ctrl+W did not close A.pdf's tab"
kept="$(jq -r --arg key "windowFrame $work/docs/A.pdf" '.[$key] // empty' "$work/config/ardix/com.norvane.ardix.json")"
# The toolkit's size leaves out the frame the window draws around itself.
read -r keptWidth keptHeight <<<"${kept:-0 0}"
((keptWidth > 950 && keptWidth <= 1000 && keptHeight > 710 && keptHeight <= 760)) ||
  fail "closing A.pdf kept the size '$kept', not about 1000 760"
sleep 1
grep -q "\"event\":\"documentWindow\",\"window\":\"$b\",\"closed\":true" "$ARDIX_UI_LOG" &&
  fail "Ctrl+W closed B.pdf too"
waitFor 30 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "B.pdf's tab went with A.pdf's"

# Closing the window while a tab still reads closes no tab: the reading one
# refuses, and B.pdf's stays with it.
if [[ -f "$work/docs/C.pdf" ]]; then
  "$build/ardix" --gui "$work/docs/C.pdf" >>"$work/ardix.out" 2>&1 || true
  waitFor 300 grep -q '"event":"documentTab","window":"[^"]*","tabs":2' "$ARDIX_UI_LOG" ||
    fail "C.pdf did not open as a second tab"
  waitFor 60 bash -c "[[ \$(grep -c '\"event\":\"progressBegin\",\"id\":\"documentProcessing\"' '$ARDIX_UI_LOG') -ge 3 ]]" ||
    fail "C.pdf's reading did not start"
  if loaded 3; then
    echo "C.pdf loaded before the window could be closed: not checked"
  else
    at="$(mark)"
    guiCloseWindow "$host" || fail "could not ask the window to close"
    waitFor 60 since "$at" '"event":"windowCloseRefused","reason":"progress"' ||
      fail "closing the window while C.pdf reads was not refused"
    sleep 1
    since "$at" '"closed":true' && fail "closing the window while C.pdf reads closed a tab"
  fi
else
  echo "pdfplumber-chelsea_pdta.pdf is missing: closing during the reading not checked"
fi
# A.pdf opened again is given the size kept for it.
at="$(mark)"
"$build/ardix" --gui "$work/docs/A.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 60 since "$at" "\"event\":\"documentWindowFrame\",\"window\":\"[^\"]*\",\"width\":$keptWidth,\"height\":$keptHeight" ||
  fail "A.pdf opened again without its kept size"
# A second instance's command for a file that cannot be opened returns at
# once; the alert about it waits in the running application.
head -c 4000 /dev/urandom >"$work/docs/Garbage.pdf"
at="$(mark)"
status=0
timeout 120 "$build/ardix" --gui "$work/docs/Garbage.pdf" >>"$work/ardix.out" 2>&1 || status=$?
[[ "$status" == 0 ]] || fail "the second instance's command for Garbage.pdf ended with status $status"
waitFor 60 since "$at" '"event":"alert"' || fail "no alert about Garbage.pdf"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# evrith shows pictures: the window of a JPEG and of a TIFF stays, with its
# page, and the reading was not given up.
for picture in picture.jpg picture.tif; do
  : >"$ARDIX_UI_LOG"
  "$build/evrith" --gui "$work/docs/$picture" >"$work/evrith.out" 2>&1 &
  app=$!
  if waitFor 600 loaded 1; then
    sleep 2
    grep -q '"document_open_abort"\|"event":"documentOpen","path":"[^"]*","pages":0' "$ARDIX_UI_LOG" &&
      fail "evrith gave $picture up"
    grep -q "\"event\":\"documentOpen\",\"path\":\"[^\"]*$picture\",\"pages\":1" "$ARDIX_UI_LOG" ||
      fail "evrith did not open $picture with one page: $(grep -o '"event":"documentOpen[^}]*' "$ARDIX_UI_LOG")"
    xdotool search --onlyvisible --name "^${picture//./\\.} - " >/dev/null ||
      fail "no window shows $picture"
  else
    fail "evrith did not load $picture"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
done
guiReport "document tabs" "$work/ardix.out" "$work/evrith.out"
