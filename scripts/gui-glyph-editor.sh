#!/usr/bin/env bash
# The glyph editor on a virtual display: with the marker file
# "Ardix_FORCEEDITGLYPHS" in the application's data folder, ardix --gui with
# a copy of pdfjs-tracemonkey.pdf shows the sheet "Unknown Characters" over
# its document window (screenshot not blank); "A" typed into the focused
# glyph and Save (Alt+S), then "Continue" (its key, c) in the question about glyphs
# without characters, let the preview finish, and a glyph set appears in
# "EditedGlyphSets". With "documentPreferTabs" true, a second document
# without missing glyphs opens as a tab: the action "showGlyphEditor" is
# disabled while its tab shows and enabled again when the first one's tab is
# brought back. Then the event log: the first corpus PDF (MANIFEST order)
# whose open without a display records a usage event with an "error_level"
# above INFO shows the sheet "Event Log" once loaded (screenshot not blank),
# GTK prints no complaint about its sizes, and Continue closes it. Runs
# itself under dbus-run-session and xvfb-run with fresh XDG folders; exits 77
# (skipped) when those tools, xdotool, jq, gdbus, ImageMagick's import and
# convert, or the sample are missing.
#
# Usage: scripts/gui-glyph-editor.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-glyph-editor.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
if [[ -z "${ARDIX_GUI_GLYPHS_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool import convert jq gdbus
  checkSamples "$sample"
  guiPrepare
  guiAgreementAccepted
  jq '. + {"documentPreferTabs": true}' "$work/config/ardix/com.norvane.ardix.json" \
    >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  mkdir -p "$work/docs" "$work/data/Norvane/Ardix"
  touch "$work/data/Norvane/Ardix/Ardix_FORCEEDITGLYPHS"
  cp "$sample" "$work/docs/"
  cp "$sample" "$work/docs/B.pdf"
  guiRunInner ARDIX_GUI_GLYPHS_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_GLYPHS_INNER"
guiInner "$root"
sets() {
  find "$work/data/Norvane/EditedGlyphSets" -name '*.vkg' 2>/dev/null | grep -q .
}

"$build/ardix" --gui "$work/docs/pdfjs-tracemonkey.pdf" >"$work/ardix.out" 2>&1 &
app=$!
guiAwaitApp "$app" "$work/ardix.out" 600 xdotool search --onlyvisible --name '^Unknown Characters$'
sheet="$(xdotool search --onlyvisible --name '^Unknown Characters$' | head -1)"
if [[ -n "$sheet" ]]; then
  sleep 2
  import -window "$sheet" "$work/sheet.png"
  colours="$(convert "$work/sheet.png" -format '%k' info:)"
  echo "sheet screenshot: $colours colours"
  ((colours > 2)) || fail "the sheet's screenshot is blank"
  xdotool windowfocus --sync "$sheet" 2>/dev/null || true
  xdotool type --delay 100 A
  sleep 1
  xdotool key --clearmodifiers alt+s
  question='^Some Characters have not been Substituted$'
  if waitFor 60 xdotool search --onlyvisible --name "$question"; then
    dialog="$(xdotool search --onlyvisible --name "$question" | head -1)"
    # "Continue" by its key, "c", typed on its own once the question has
    # the focus (a click on its text).
    sleep 1
    eval "$(xdotool getwindowgeometry --shell "$dialog")"
    xdotool mousemove --window "$dialog" $((WIDTH / 2)) 30 click 1
    sleep 0.5
    xdotool key --clearmodifiers c
    waitFor 30 grep -q '"event":"alertAnswer","message":"Some Characters have not been Substituted","response":1001' "$ARDIX_UI_LOG" ||
      fail "the key c did not answer Continue"
  else
    fail "Save asked nothing about the glyphs without characters"
  fi
  waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
    fail "the preview did not finish after Save"
  grep -q '"event":"glyphEditorAnswer".*"button":"Save","didEdit":true' "$ARDIX_UI_LOG" ||
    fail "Save after typing A was no edit"
  waitFor 30 sets || fail "no glyph set in EditedGlyphSets"

  # A second document, without missing glyphs, in a tab of the same window:
  # the glyph editor's item follows the tab shown.
  rm -f "$work/data/Norvane/Ardix/Ardix_FORCEEDITGLYPHS"
  glyphItem() {
    gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
      --method org.gtk.Actions.Describe showGlyphEditor
  }
  itemIs() { [[ "$(glyphItem 2>&1)" == "(($1,"* ]]; }
  itemIs true || fail "the glyph editor's item is not enabled for the document with missing glyphs"
  "$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
  waitFor 600 grep -q '"event":"documentTab","window":"[^"]*","tabs":2' "$ARDIX_UI_LOG" ||
    fail "B.pdf did not open as a second tab"
  waitFor 600 bash -c "[[ \$(grep -c '\"event\":\"progressEnd\",\"id\":\"documentProcessing\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
    fail "B.pdf did not finish loading"
  waitFor 30 itemIs false || fail "the glyph editor's item stays enabled on the tab of B.pdf: $(glyphItem 2>&1)"
  "$build/ardix" --gui "$work/docs/pdfjs-tracemonkey.pdf" >>"$work/ardix.out" 2>&1 || true
  waitFor 30 itemIs true ||
    fail "the glyph editor's item is not enabled again on the first tab: $(glyphItem 2>&1)"
fi
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# The event log of the first sample PDF whose preview records a problem
# above INFO (at most the first 30).
rm -f "$work/data/Norvane/Ardix/Ardix_FORCEEDITGLYPHS"
chosen=""
mkdir -p "$work/probe"
while IFS= read -r path; do
  cp "$corpus/$path" "$work/probe/probe.pdf"
  rm -f "$work/probe/analytics.log"
  ARDIX_ANALYTICS_LOG="$work/probe/analytics.log" ARDIX_UI_LOG="$work/probe/ui.log" \
    timeout 120 "$build/ardix" --headless "$work/probe/probe.pdf" >/dev/null 2>&1 || true
  if grep '"document_open"' "$work/probe/analytics.log" 2>/dev/null | grep -q '"error_level": "\(WARN\|DANGER\|CRITICAL\|FAILURE\)"'; then
    chosen="$path"
    break
  fi
done < <(awk -F'\t' 'NR > 1 && $1 ~ /^pdf\// {print $1}' "$corpus/MANIFEST.tsv" | head -30)
if [[ -z "$chosen" ]]; then
  fail "no sample PDF records a problem above INFO"
else
  echo "event log of $chosen"
  cp "$corpus/$chosen" "$work/docs/"
  "$build/ardix" --gui "$work/docs/$(basename "$chosen")" >"$work/ardix2.out" 2>&1 &
  app=$!
  if waitFor 600 xdotool search --onlyvisible --name '^Event Log$'; then
    log="$(xdotool search --onlyvisible --name '^Event Log$' | head -1)"
    sleep 1
    import -window "$log" "$work/log.png"
    colours="$(convert "$work/log.png" -format '%k' info:)"
    echo "event log screenshot: $colours colours"
    ((colours > 2)) || fail "the event log's screenshot is blank"
    # GTK reports a layout it cannot satisfy (overlapping widgets, too small
    # an allocation) on its standard error as the window is laid out.
    if grep -E 'Gtk-(CRITICAL|WARNING)[^:]*:.*(overlapping|[Mm]inimum (width|height)|[Aa]llocat|size)' \
      "$work/ardix2.out"; then
      fail "GTK complained about sizes as the event log opened"
    fi
    eval "$(xdotool getwindowgeometry --shell "$log")"
    # Continue, the last button at the bottom right.
    xdotool mousemove --window "$log" $((WIDTH - 50)) $((HEIGHT - 28)) click 1
    gone() { ! xdotool search --onlyvisible --name '^Event Log$'; }
    waitFor 30 gone || fail "Continue did not close the event log"
  else
    fail "no event log sheet for $chosen"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
fi
guiReport "glyph editor on screen" "$work/ardix.out" "$work/ardix2.out"
