#!/usr/bin/env bash
# The document windows' controls on a virtual display: with
# "documentPreferTabs" false, ardix --gui A.pdf then B.pdf gives two
# windows, and with it true one window with two tabs; the strip shows at its
# default size, nothing stored, and a drag of its divider widens it (stored);
# the application action "thumbnailposition" with "left" moves the
# strip of both windows, checks the Left item and stores "thumbnailPosition"
# = "left"; the action "documentinfo" shows the inspector's popover and,
# again, hides it; shown once more, its "Detach" button gives a window
# titled "NAME [Document Inspector]". The action "print" opens the print
# dialog: "Print to File" and Print write a PDF of 14 pages of 612 x 792
# that passes qpdf --check and whose first page is not blank. A window asked
# to close while its document still loads (pdfplumber-chelsea_pdta.pdf, the
# reading progress over it) stays open. Runs itself under dbus-run-session
# and xvfb-run with fresh XDG folders; exits 77 (skipped) when those tools,
# xdotool, jq, python3, poppler-utils, qpdf or the sample are missing.
#
# Usage: scripts/gui-document-controls.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-document-controls.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
if [[ -z "${ARDIX_GUI_CONTROLS_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool jq gdbus python3 pdfinfo pdftoppm qpdf convert
  checkSamples "$sample"
  guiPrepare
  guiAgreementAccepted
  jq '. + {"documentPreferTabs": false}' "$work/config/ardix/com.norvane.ardix.json" \
    >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/A.pdf"
  cp "$sample" "$work/docs/B.pdf"
  slow="$corpus/pdf/pdfplumber-chelsea_pdta.pdf"
  if [[ -f "$slow" ]]; then cp "$slow" "$work/docs/C.pdf"; fi
  guiRunInner ARDIX_GUI_CONTROLS_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_CONTROLS_INNER"
guiInner "$root"
# "Print to File" writes into the folder the application started in.
mkdir -p "$work/run"
cd "$work/run"
actions() {
  gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method "org.gtk.Actions.$1" "${@:2}"
}

"$build/ardix" --gui "$work/docs/A.pdf" >"$work/ardix.out" 2>&1 &
app=$!
guiAwaitApp "$app" "$work/ardix.out" 600 xdotool search --onlyvisible --name '^A.pdf - PDF$'
"$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 600 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "no window for B.pdf"
windows="$(xdotool search --onlyvisible --name '^[AB].pdf - PDF$' | wc -l)"
[[ "$windows" == 2 ]] || fail "expected two windows, found $windows"
waitFor 600 bash -c "[[ \$(grep -c '\"event\":\"progressEnd\",\"id\":\"documentProcessing\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
  fail "the documents did not finish loading"

# A new user's strip (no stored size) shows at the window's right edge at
# its default size and stores nothing; a drag of its divider to the left
# widens it, and the size is stored.
stripSize() {
  local size
  size="$(jq -r '.thumbnailPositionValue // 0 | floor' "$work/config/ardix/com.norvane.ardix.json")"
  ((size >= 180))
}
jq -e 'has("thumbnailPositionValue") | not' "$work/config/ardix/com.norvane.ardix.json" >/dev/null ||
  fail "the windows stored a strip size before any drag"
strip="$(xdotool search --onlyvisible --name '^B.pdf - PDF$' | head -1)"
if [[ -n "$strip" ]]; then
  xdotool windowraise "$strip" 2>/dev/null || true
  eval "$(xdotool getwindowgeometry --shell "$strip")"
  # The divider lies about 150 points in from the right edge (the window's
  # border included); a press beside it moves nothing.
  for offset in 153 155 151 157 149 159 147 161; do
    handleX=$((X + WIDTH - offset)) handleY=$((Y + HEIGHT / 2))
    xdotool mousemove "$handleX" "$handleY"
    sleep 0.3
    xdotool mousedown 1
    for step in $(seq 10); do
      xdotool mousemove $((handleX - step * 10)) "$handleY"
      sleep 0.1
    done
    xdotool mouseup 1
    sleep 0.5
    stripSize && break
  done
  waitFor 10 stripSize ||
    fail "dragging the divider widened no strip: thumbnailPositionValue is $(jq -c '.thumbnailPositionValue' "$work/config/ardix/com.norvane.ardix.json")"
fi

# The strip moves left in both windows, and the choice is stored.
actions Activate thumbnailposition '[<"left">]' '{}' >/dev/null || fail "thumbnailposition failed"
waitFor 30 grep -q '"event":"thumbnailPositionChanged","position":"left"' "$ARDIX_UI_LOG" ||
  fail "the strip did not move"
stored="$(jq -r '.thumbnailPosition // empty' "$work/config/ardix/com.norvane.ardix.json")"
[[ "$stored" == left ]] || fail "thumbnailPosition is \"$stored\", not left"
state="$(actions Describe thumbnailposition 2>&1 || true)"
[[ "$state" == *"'left'"* ]] || fail "the Left item is not checked: $state"

# The inspector: shown, then hidden.
actions Activate documentinfo '[]' '{}' >/dev/null || fail "documentinfo failed"
waitFor 30 grep -q '"event":"inspectorPopoverShown"' "$ARDIX_UI_LOG" ||
  fail "the inspector did not show"
actions Activate documentinfo '[]' '{}' >/dev/null || fail "documentinfo failed"
waitFor 30 grep -q '"event":"inspectorPopoverClosed"' "$ARDIX_UI_LOG" ||
  fail "the inspector did not hide"

# Detach: the button at the popover's bottom right.
actions Activate documentinfo '[]' '{}' >/dev/null || fail "documentinfo failed"
if guiDetachPopover; then
  waitFor 30 xdotool search --onlyvisible --name '^[AB]\.pdf \[Document Inspector\]$' ||
    fail "Detach gave no window titled after the document"
else
  fail "the inspector's popover did not show again"
fi

# Printing through the dialog to "Print to File", the only printer here.
timeout 300 gdbus call --session --timeout 300 --dest com.norvane.ardix \
  --object-path /com/norvane/ardix --method org.gtk.Actions.Activate print '[]' '{}' \
  >/dev/null 2>&1 &
if waitFor 60 xdotool search --onlyvisible --name '^Print$'; then
  dialog="$(xdotool search --onlyvisible --name '^Print$' | head -1)"
  sleep 2
  # The printer list's first row, then Print (Alt+P).
  xdotool mousemove --window "$dialog" 90 91 click 1
  sleep 2
  xdotool key --window "$dialog" alt+p
  printed="$work/run/output.pdf"
  if waitFor 300 grep -q '"event":"print"' "$ARDIX_UI_LOG" && waitFor 60 test -s "$printed"; then
    sleep 2
    pages="$(pdfinfo "$printed" | awk '/^Pages:/ {print $2}')"
    size="$(pdfinfo "$printed" | awk '/^Page size:/ {print $3, $4, $5}')"
    [[ "$pages" == 14 && "$size" == "612 x 792" ]] || fail "printed $pages pages of $size"
    qpdf --check "$printed" >/dev/null 2>&1 || fail "the printed PDF fails qpdf --check"
    pdftoppm -r 50 -f 1 -l 1 -png "$printed" "$work/printed"
    colours="$(convert "$work"/printed*.png -format '%k' info: 2>/dev/null | head -1)"
    ((${colours:-0} > 1)) || fail "the printed first page is blank"
  else
    fail "Print to File wrote nothing: $(grep '"event":"print"' "$ARDIX_UI_LOG")"
  fi
else
  fail "no print dialog"
fi

kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# With "documentPreferTabs" true the two documents share one window.
jq '. + {"documentPreferTabs": true}' "$work/config/ardix/com.norvane.ardix.json" \
  >"$work/settings.json"
mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
: >"$ARDIX_UI_LOG"
"$build/ardix" --gui "$work/docs/A.pdf" >>"$work/ardix.out" 2>&1 &
app=$!
guiAwaitApp "$app" "$work/ardix.out" 600 xdotool search --onlyvisible --name '^A.pdf - PDF$'
"$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 600 grep -q '"event":"documentTab","window":"[^"]*","tabs":2' "$ARDIX_UI_LOG" ||
  fail "B.pdf did not open as a second tab"
waitFor 60 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "the window does not show B.pdf"
windows="$(xdotool search --onlyvisible --name '^[AB].pdf - PDF$' | wc -l)"
[[ "$windows" == 1 ]] || fail "expected one window with two tabs, found $windows windows"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# Closing while the document still loads is refused.
if [[ -f "$work/docs/C.pdf" ]]; then
  jq '. + {"documentPreferTabs": false}' "$work/config/ardix/com.norvane.ardix.json" \
    >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  : >"$ARDIX_UI_LOG"
  "$build/ardix" --gui "$work/docs/C.pdf" >>"$work/ardix.out" 2>&1 &
  app=$!
  if waitFor 600 xdotool search --onlyvisible --name '^C\.pdf( - PDF)?$'; then
    if grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG"; then
      echo "C.pdf loaded before it could be closed: the refusal was not checked"
    else
      guiCloseWindow "$(xdotool search --onlyvisible --name '^C\.pdf( - PDF)?$' | head -1)" ||
        fail "could not ask the window to close"
      waitFor 60 grep -q '"event":"windowCloseRefused","reason":"progress"' "$ARDIX_UI_LOG" ||
        fail "closing during the reading progress was not refused"
      sleep 1
      xdotool search --onlyvisible --name '^C\.pdf( - PDF)?$' >/dev/null ||
        fail "the window closed during the reading progress"
    fi
  else
    fail "no window for C.pdf"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
else
  echo "pdfplumber-chelsea_pdta.pdf is missing: closing during the reading progress not checked"
fi

guiReport "document controls" "$work/ardix.out"
