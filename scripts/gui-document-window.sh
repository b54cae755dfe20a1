#!/usr/bin/env bash
# The document window on a virtual display: ardix --gui with a copy of a
# sample PDF shows a window titled "NAME - PDF"; once the preview is ready
# the processing sheet is gone and the page in the middle of the window is
# drawn (its pixel differs from the window's background); a drag with the
# space bar held moves the pages (the next screenshot differs), one with
# Ctrl held asks for a zoom level; the thumbnail strip holds a thumbnail per
# page and a click on one shows its page, and the application action
# "zoomactual" over D-Bus changes the pages and checks its item. Typing "3"
# and then "+2" in the page box shows pages 3 and 5; a zoom typed while Fit
# Page is on holds; detaching the inspector leaves the view as it was, and
# Ctrl+I in the detached inspector window puts it away. A
# 32 x 32 point Photoshop file (evrith) is fitted at 400 %, the pasteboard
# around it. Runs itself under dbus-run-session and xvfb-run with fresh XDG
# folders (the agreement already accepted, no start window); exits 77
# (skipped) when those tools, xdotool, ImageMagick's import and convert, or
# the sample are missing.
#
# Usage: scripts/gui-document-window.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-document-window.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
# A Photoshop file of 32 x 32 points, opened by the edition that reads it.
tiny="$corpus/psd/psd-tools-smartobject-layer.psd"
if [[ -z "${ARDIX_GUI_DOCUMENT_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool import convert jq
  checkSamples "$sample"
  guiPrepare
  guiAgreementAccepted
  # The thumbnail strip on the left, 140 points wide.
  jq '. + {"thumbnailPosition": "left", "thumbnailPositionValue": 140}' \
    "$work/config/ardix/com.norvane.ardix.json" >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  for suite in "" .secondary; do
    cp "$work/config/ardix/com.norvane.ardix$suite.json" "$work/config/ardix/com.norvane.evrith$suite.json"
  done
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/"
  if [[ -f "$tiny" ]]; then cp "$tiny" "$work/docs/tiny.psd"; fi
  guiRunInner ARDIX_GUI_DOCUMENT_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_DOCUMENT_INNER"
guiInner "$root"
# pixel FILE X Y: the colour of one pixel as "r,g,b".
pixel() {
  convert "$1" -format "%[fx:int(255*p{$2,$3}.r)],%[fx:int(255*p{$2,$3}.g)],%[fx:int(255*p{$2,$3}.b)]" info:
}
# pageDrawn: a screenshot of the window as first.png, true once the page
# centre differs from the window background (pages are drawn after the
# window appears, later on a busy machine).
pageDrawn() {
  import -window "$window" "$work/first.png"
  read -r width height < <(convert "$work/first.png" -format '%w %h\n' info:)
  centre="$(pixel "$work/first.png" $((width / 2)) $((height / 2)))"
  corner="$(pixel "$work/first.png" 2 $((height - 2)))"
  # Below the header bar, at the right end of the control bar.
  background="$(pixel "$work/first.png" $((width - 8)) 56)"
  [[ "$centre" != "$background" ]]
}
# changedFrom BEFORE AFTER: takes AFTER.png, true once it differs from
# BEFORE.png.
changedFrom() {
  import -window "$window" "$work/$2.png"
  ! cmp -s <(convert "$work/$1.png" rgb:-) <(convert "$work/$2.png" rgb:-)
}

title='pdfjs-tracemonkey.pdf - PDF'
"$build/ardix" --gui "$work/docs/pdfjs-tracemonkey.pdf" >"$work/ardix.out" 2>&1 &
app=$!
guiAwaitApp "$app" "$work/ardix.out" 600 xdotool search --onlyvisible --name "^$title\$"
window="$(xdotool search --onlyvisible --name "^$title\$" | head -1)"
waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
  fail "the processing sheet did not go"
if [[ -n "$window" ]]; then
  waitFor 60 pageDrawn || fail "the page centre looks like the window background"
  sleep 1
  pageDrawn || true
  echo "window ${width}x${height}: centre $centre, corner $corner, top right $background"


  xdotool windowfocus --sync "$window" 2>/dev/null || true
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2))
  xdotool keydown space
  xdotool mousedown 1
  # Upwards: the window opens at the top of the document, fitted to the
  # page, so only a scroll further down can move the pages.
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove_relative -- -5 -20
    sleep 0.1
  done
  xdotool mouseup 1
  xdotool keyup space
  waitFor 30 changedFrom first second || fail "a drag with the space bar held did not move the pages"
  # The strip holds one thumbnail per page; a click on the second shows
  # page 2.
  grep -q '"event":"thumbnailStrip","count":14' "$ARDIX_UI_LOG" ||
    fail "the thumbnail strip does not show 14 pages"
  xdotool mousemove --window "$window" 70 330 click 1
  waitFor 30 grep -q '"event":"scrollToPage","page":2' "$ARDIX_UI_LOG" ||
    fail "a click on the second thumbnail did not show page 2"
  # The actual-size action over D-Bus zooms to 100 % and checks its item.
  xdotool mousemove --window "$window" $((width - 20)) $((height - 20))
  sleep 1
  import -window "$window" "$work/third.png"
  gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Activate zoomactual '[]' '{}' >/dev/null ||
    fail "the zoomactual action could not be activated"
  waitFor 30 changedFrom third fourth || fail "the actual-size action did not change the pages"
  state="$(gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method org.gtk.Actions.Describe zoomactual 2>&1 || true)"
  [[ "$state" == *"[<true>]"* ]] || fail "the actual-size item is not checked: $state"
  # With Ctrl held a drag to the right (at 100 %) asks for a larger level.
  xdotool mousemove --window "$window" $((width / 2)) $((height / 2))
  xdotool keydown ctrl
  xdotool mousedown 1
  for step in 1 2 3; do
    xdotool mousemove_relative -- 10 0
    sleep 0.1
  done
  xdotool mouseup 1
  xdotool keyup ctrl
  waitFor 30 grep -q '"event":"zoomRequest","level":1[0-9][0-9]' "$ARDIX_UI_LOG" ||
    fail "a drag with Ctrl held asked for no zoom level above 100"

  # The bar's two entries (page, zoom): the white runs of its middle row,
  # the first row below the header bar that crosses two of them.
  barY="" pageX="" zoomX=""
  for row in $(seq 20 2 160); do
    read -r pageX zoomX < <(convert "$work/first.png" -crop "${width}x1+0+$row" +repage -depth 8 txt:- |
      awk -F'[ ,:()]+' 'NR > 1 { if ($4 >= 254) { if (run == 0) start = $1; run++ }
        else { if (run >= 20) printf "%d ", start + run / 2; run = 0 } } END { print "" }')
    if [[ -n "$pageX" && -n "$zoomX" ]]; then
      barY="$((row + 10))"
      break
    fi
  done
  # typeInto X TEXT: replaces the text of the entry at X and presses Return.
  typeInto() {
    xdotool mousemove --window "$window" "$1" "$barY" click 1
    sleep 0.5
    xdotool key --clearmodifiers ctrl+a
    xdotool type --delay 60 "$2"
    xdotool key --clearmodifiers Return
  }
  if [[ -z "$pageX" || -z "$zoomX" ]]; then
    fail "the page and zoom boxes were not found in the bar"
  else
    # Typed page numbers move the view: "3", then "+2".
    typeInto "$pageX" 3
    waitFor 30 grep -q '"event":"scrollToPage","page":3,' "$ARDIX_UI_LOG" ||
      fail "typing 3 in the page box did not show page 3"
    typeInto "$pageX" +2
    waitFor 30 grep -q '"event":"scrollToPage","page":5,' "$ARDIX_UI_LOG" ||
      fail "typing +2 in the page box did not show page 5"
    # A typed zoom holds while Fit Page is on.
    gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
      --method org.gtk.Actions.Activate zoomfitpage '[]' '{}' >/dev/null || true
    sleep 2
    import -window "$window" "$work/fitted.png"
    typeInto "$zoomX" 50
    waitFor 30 grep -q '"event":"zoomRequest","level":50}' "$ARDIX_UI_LOG" ||
      fail "typing 50 in the zoom box asked for no zoom"
    sleep 3
    import -window "$window" "$work/typed.png"
    if cmp -s <(convert "$work/fitted.png" -crop "+150+60" rgb:-) \
      <(convert "$work/typed.png" -crop "+150+60" rgb:-); then
      fail "the typed zoom did not hold while Fit Page is on"
    fi
  fi

  # Showing and detaching the inspector keeps the view where it is (once
  # the estimate's notice over the pages has gone).
  waitFor 60 grep -q '"event":"popupHidden"' "$ARDIX_UI_LOG" || fail "the estimate's notice stayed"
  sleep 1
  guiSettledShot "$window" "$work/before-inspector.png"
  # The inspector may show on its own once a document has loaded.
  if ! guiPopover >/dev/null; then
    gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
      --method org.gtk.Actions.Activate documentinfo '[]' '{}' >/dev/null || true
  fi
  if guiDetachPopover; then
    waitFor 30 xdotool search --onlyvisible --name '\[Document Inspector\]$' ||
      fail "Detach gave no inspector window"
    guiSettledShot "$window" "$work/after-inspector.png"
    # A band along the bottom of the pages, below the popover (which opens
    # into the window) and the inspector window (placed over the pages'
    # top left).
    if ! cmp -s <(convert "$work/before-inspector.png" -crop "560x50+150+$((height - 70))" rgb:-) \
      <(convert "$work/after-inspector.png" -crop "560x50+150+$((height - 70))" rgb:-); then
      fail "detaching the inspector moved the view"
    fi
    # The menu keys work in the inspector window and act on its document
    # window: Ctrl+I there puts the inspector away.
    inspector="$(xdotool search --onlyvisible --name '\[Document Inspector\]$' | head -1)"
    xdotool windowfocus --sync "$inspector" 2>/dev/null || true
    sleep 1
    xdotool key --clearmodifiers ctrl+i
    inspectorGone() { ! xdotool search --onlyvisible --name '\[Document Inspector\]$'; }
    waitFor 30 inspectorGone || fail "Ctrl+I in the inspector window did not reach its document"
  else
    fail "the inspector's popover did not show"
  fi

fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# A 32 x 32 point page: Fit Page stops at 400 %, and around the page the view
# shows the pasteboard, not paper.
if [[ -f "$work/docs/tiny.psd" ]]; then
  : >"$ARDIX_UI_LOG"
  "$build/evrith" --gui "$work/docs/tiny.psd" >"$work/evrith.out" 2>&1 &
  app=$!
  if waitFor 600 xdotool search --onlyvisible --name '^tiny\.psd - ' &&
    waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG"; then
    window="$(xdotool search --onlyvisible --name '^tiny\.psd - ' | head -1)"
    guiSettledShot "$window" "$work/tiny.png"
    zoom="$(grep -o '"zoom":[0-9]*' "$ARDIX_UI_LOG" | tail -1)"
    [[ "$zoom" == '"zoom":400' ]] || fail "the 32 x 32 point page was fitted at ${zoom:-no zoom}, not 400 %"
    # The view: right of the strip, below the bar. The page is 128 pixels
    # square at 400 %; the rest is pasteboard.
    read -r paper area < <(convert "$work/tiny.png" -crop "+200+80" +repage -colorspace gray \
      -threshold 97% -format '%[fx:int(mean*w*h)] %[fx:w*h]\n' info:)
    echo "tiny page: $paper white pixels of $area"
    ((paper * 10 < area)) || fail "the view around the 32 x 32 point page is white, not pasteboard"
  else
    fail "the 32 x 32 point Photoshop file did not open"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
fi
guiReport "document window" "$work/ardix.out" "$work/evrith.out"
