#!/usr/bin/env bash
# Long documents and high zoom on a virtual display, with GTK's default
# renderer: ardix --gui opens pdfplumber-chelsea_pdta.pdf (65 pages) and a
# document of 1,000 pages made with qpdf from idml-to-pdf-4pages-expected.pdf;
# each is zoomed to 400 % (the chelsea pages must show ink there), taken to
# its last page spread by spread (which shows ink at 400 %), and, back at the
# start (Ctrl+Home), the process is alive and the view moved. At 100 % the last page is compared
# with pdftoppm's rendering at 72 dpi: the middle of the page is searched
# for in the screenshot, and the mean difference of the two greys, both
# averaged over 8 x 8 pixel cells, must stay below 8 of 255 where it fits
# best (a blank page gives 18 to 31 here; fonts and smoothing differ between
# the two renderers, the layout must not). tracemonkey at 200 % shows its
# pages, and no renderer complains of a texture too large. Chelsea three
# times over (195 pages) shows its first spread, uncovered, before the
# whole document is read (the UI log's order). Prints the time
# to the first drawn page and the peak memory of each run. Runs itself under
# dbus-run-session and xvfb-run with fresh XDG folders; exits 77 (skipped)
# when the tools (xdotool, ImageMagick, qpdf, poppler-utils, python3) or the
# samples are missing. WHICH ("long": chelsea and tracemonkey, "thousand":
# the 1,000 pages; both when left out) lets the test run as two entries side
# by side.
#
# Usage: scripts/gui-long-documents.sh BUILD_FOLDER [CORPUS_FOLDER [WHICH]]
set -euo pipefail

build="$(cd "${1:?usage: gui-long-documents.sh BUILD_FOLDER [CORPUS_FOLDER [WHICH]]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
which="${3:-long thousand}"
long="$corpus/pdf/pdfplumber-chelsea_pdta.pdf"
small="$corpus/pdf/idml-to-pdf-4pages-expected.pdf"
wide="$corpus/pdf/pdfjs-tracemonkey.pdf"
if [[ -z "${ARDIX_GUI_LONG_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool import convert jq gdbus qpdf pdftoppm python3
  for sample in "$long" "$small" "$wide"; do
    checkSamples "$sample"
  done
  guiPrepare
  guiAgreementAccepted
  jq '. + {"thumbnailPosition": "left", "thumbnailPositionValue": 140}' \
    "$work/config/ardix/com.norvane.ardix.json" >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  mkdir -p "$work/docs"
  cp "$long" "$work/docs/long.pdf"
  cp "$wide" "$work/docs/wide.pdf"
  if [[ " $which " == *" long "* ]]; then
    qpdf --empty --pages "$long" "$long" "$long" -- "$work/docs/three.pdf"
  fi
  if [[ " $which " == *" thousand "* ]]; then
    pages=()
    for _ in $(seq 250); do pages+=("$small"); done
    qpdf --empty --pages "${pages[@]}" -- "$work/docs/thousand.pdf"
  fi
  guiRunInner ARDIX_GUI_LONG_INNER 1400x900x24 "$0" "$build" "$corpus" "$which"
fi

work="$ARDIX_GUI_LONG_INNER"
guiInner "$root"
# Not the cairo renderer: the fault showed under GL only.
unset GSK_RENDERER

actions() {
  gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method "org.gtk.Actions.$1" "${@:2}" >/dev/null
}

# steps ACTION COUNT: activates ACTION COUNT times. Up to 100 times one call
# after the other, each answered before the next, so the view draws at each
# step; more over one bus connection without waiting between calls (one
# gdbus process and one drawn frame per step took over three minutes for
# 1,000 pages), which moves the view as far in a few seconds.
steps() {
  if (($2 <= 100)) || ! /usr/bin/python3 -c 'import gi' 2>/dev/null; then
    for _ in $(seq "$2"); do actions Activate "$1" '[]' '{}' || true; done
    return
  fi
  /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import sys

from gi.repository import Gio, GLib

action, count = sys.argv[1], int(sys.argv[2])
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
body = ("com.norvane.ardix", "/com/norvane/ardix", "org.gtk.Actions", "Activate")
# The bus holds few calls awaiting answers: all but the last ask for none.
# Calls on one connection arrive in order, so the last one's answer comes
# after the application has taken all of them.
for _ in range(count - 1):
    message = Gio.DBusMessage.new_method_call(*body)
    message.set_body(GLib.Variant("(sava{sv})", (action, [], {})))
    message.set_flags(Gio.DBusMessageFlags.NO_REPLY_EXPECTED)
    bus.send_message(message, Gio.DBusSendMessageFlags.NONE)
bus.call_sync(*body, GLib.Variant("(sava{sv})", (action, [], {})), None,
              Gio.DBusCallFlags.NONE, 600000, None)
PYTHON
}

# inked FILE: how many pixels of the screenshot's view area (right of the
# strip, below the bar) are dark.
inked() {
  convert "$1" -crop "+200+80" +repage -colorspace gray -threshold 50% -negate \
    -format '%[fx:int(mean*w*h)]' info:
}

# compare_page SHOT REFERENCE: both PGM files; prints the mean difference
# (0..255) of their greys, averaged over 8 x 8 pixel cells, where the
# reference fits best in the screenshot.
compare_page() {
  python3 - "$1" "$2" <<'PYTHON'
import sys

def read_pgm(path):
    data = open(path, "rb").read()
    fields, position = [], 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        start = position
        while not data[position:position + 1].isspace():
            position += 1
        fields.append(data[start:position])
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1:position + 1 + width * height]

def cells(image, size=8):
    width, height, pixels = image
    grid = []
    for y in range(height // size):
        row = []
        for x in range(width // size):
            total = 0
            for dy in range(size):
                base = (y * size + dy) * width + x * size
                total += sum(pixels[base:base + size])
            row.append(total / (size * size))
        grid.append(row)
    return grid

shot = cells(read_pgm(sys.argv[1]))
reference = cells(read_pgm(sys.argv[2]))
sh, sw = len(shot), len(shot[0])
rh, rw = len(reference), len(reference[0])
best = 255.0
for oy in range(sh - rh + 1):
    for ox in range(sw - rw + 1):
        total = 0.0
        for y in range(rh):
            row, ref = shot[oy + y], reference[y]
            total += sum(abs(row[ox + x] - ref[x]) for x in range(rw))
        best = min(best, total / (rw * rh))
print(int(round(best)))
PYTHON
}

# paper FILE: how many pixels of the view area are white (a page's paper).
paper() {
  convert "$1" -crop "+200+80" +repage -colorspace gray -threshold 97% \
    -format '%[fx:int(mean*w*h)]' info:
}

# run NAME FILE TITLE PAGES INKED: opens FILE of PAGES pages, zooms to
# 400 % (where page 1 must show ink when INKED is 1), goes to the last page
# spread by spread and compares it at 100 % with pdftoppm's, then scrolls
# back to the start.
run() {
  local name="$1" file="$2" title="$3" last="$4" inkedAt400="$5"
  : >"$ARDIX_UI_LOG"
  local started=$SECONDS
  local startedNs
  startedNs=$(date +%s%N)
  "$build/ardix" --gui "$file" >"$work/$name.out" 2>&1 &
  local app=$!
  guiAwaitApp "$app" "$work/$name.out" 900 xdotool search --onlyvisible --name "^$title\$"
  local window
  window="$(xdotool search --onlyvisible --name "^$title\$" | head -1)"
  waitFor 900 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
    fail "$name: the processing sheet did not go"
  # The first drawn page: the view holds ink.
  local drawn=""
  for _ in $(seq 240); do
    import -window "$window" "$work/$name-first.png"
    if (($(inked "$work/$name-first.png") > 500)); then
      drawn=$(($(date +%s%N) - startedNs))
      break
    fi
    sleep 0.5
  done
  if [[ -n "$drawn" ]]; then
    echo "$name: first page drawn after $((drawn / 1000000)) ms"
  else
    fail "$name: no page drawn"
  fi
  xdotool mousemove --window "$window" 800 500
  alive() {
    kill -0 "$app" 2>/dev/null && return 0
    fail "$name: the application ended at $1"
    return 1
  }
  # shot STEP INKED: a screenshot of the window; prints its dark and white
  # pixels. With INKED 1 the page must show ink: tiles still being drawn get
  # up to 30 s.
  shot() {
    local ink white until=$((SECONDS + 30))
    while true; do
      import -window "$window" "$work/$name-$1.png"
      ink=$(inked "$work/$name-$1.png")
      if [[ "$2" != 1 ]] || ((ink >= 200 || SECONDS >= until)); then break; fi
      sleep 0.5
    done
    white=$(paper "$work/$name-$1.png")
    echo "$name at $1: $ink dark and $white white pixels"
    ((white + ink > 20000)) || fail "$name: no page shows at $1"
    if [[ "$2" == 1 ]] && ((ink < 200)); then fail "$name: the page is blank at $1"; fi
  }
  # Up to 400 %.
  for _ in 1 2 3 4 5 6 7; do actions Activate zoomin '[]' '{}' || true; done
  sleep 3
  alive zoomed && shot zoomed "$inkedAt400"
  # Spread by spread to the last page.
  steps spreaddown $((last - 1))
  sleep 3
  # The last page at 400 % shows ink in both documents.
  alive last && shot last 1
  waitFor 30 grep -q "\"event\":\"scrollToPage\",\"page\":$last," "$ARDIX_UI_LOG" ||
    fail "$name: the view did not go to page $last"
  # At 100 % the last page against pdftoppm's.
  actions Activate zoomactual '[]' '{}' || true
  sleep 3
  if alive actual; then
    shot actual 1
    convert "$work/$name-actual.png" -colorspace gray "$work/$name-actual.pgm"
    # In colour, made grey the same way as the screenshot.
    pdftoppm -r 72 -f "$last" -l "$last" "$file" "$work/$name-reference"
    local reference difference width
    reference="$(ls "$work/$name-reference"*.ppm | head -1)"
    # The middle of the page, which the window shows whole.
    width="$(convert "$reference" -format '%w' info:)"
    convert "$reference" -colorspace gray -gravity center -crop "${width}x400+0+0" +repage \
      "$work/$name-middle.pgm"
    difference="$(compare_page "$work/$name-actual.pgm" "$work/$name-middle.pgm")"
    echo "$name: page $last differs from pdftoppm's by $difference of 255 on average"
    ((difference < 8)) || fail "$name: page $last does not look like pdftoppm's ($difference)"
  fi
  # And back to the start, at 400 %.
  for _ in 1 2 3; do actions Activate zoomin '[]' '{}' || true; done
  xdotool key --window "$window" ctrl+Home
  sleep 3
  if alive back; then
    import -window "$window" "$work/$name-back.png"
    if cmp -s <(convert "$work/$name-last.png" rgb:-) <(convert "$work/$name-back.png" rgb:-); then
      fail "$name: Ctrl+Home did not move the view"
    fi
  fi
  local peak
  peak="$(awk '/VmHWM/ {print $2}' "/proc/$app/status" 2>/dev/null || echo 0)"
  echo "$name: peak memory $((peak / 1024)) MiB after $((SECONDS - started)) s"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
}

if [[ " $which " == *" long "* ]]; then
  run long "$work/docs/long.pdf" 'long.pdf - PDF' 65 1
fi
if [[ " $which " == *" thousand "* ]]; then
  run thousand "$work/docs/thousand.pdf" 'thousand.pdf - PDF' 1000 0
fi

# The first spread shows while the rest is read: before the whole document's
# views, with the reading sheet moved off the pages.
if [[ " $which " == *" long "* ]]; then
  : >"$ARDIX_UI_LOG"
  "$build/ardix" --gui "$work/docs/three.pdf" >"$work/three.out" 2>&1 &
  app=$!
  if waitFor 600 grep -q '"event":"documentShown"' "$ARDIX_UI_LOG"; then
    # lineOf EVENT: the UI log's first line of EVENT (empty without one).
    lineOf() { grep -n "\"event\":\"$1\"" "$ARDIX_UI_LOG" | head -1 | cut -d: -f1 || true; }
    early="$(lineOf firstSpreadShown)"
    whole="$(lineOf documentShown)"
    uncovered="$(lineOf progressUncovered)"
    echo "three: first spread at line ${early:-none} of the UI log, the whole document at $whole"
    if [[ -z "$early" ]] || ((early > whole)); then
      fail "three: the first spread did not show before the reading ended"
    fi
    [[ -n "$uncovered" ]] && ((uncovered < whole)) ||
      fail "three: the reading sheet kept covering the first spread"
  else
    fail "three.pdf did not open"
  fi
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
fi

# tracemonkey at 200 %: the pages are drawn.
if [[ " $which " == *" long "* ]]; then
  : >"$ARDIX_UI_LOG"
  "$build/ardix" --gui "$work/docs/wide.pdf" >"$work/wide.out" 2>&1 &
  app=$!
  if waitFor 600 xdotool search --onlyvisible --name '^wide.pdf - PDF$' &&
    waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG"; then
    window="$(xdotool search --onlyvisible --name '^wide.pdf - PDF$' | head -1)"
    actions Activate zoomactual '[]' '{}' || true
    actions Activate zoomin '[]' '{}' || true
    sleep 3
    import -window "$window" "$work/wide.png"
    ink=$(inked "$work/wide.png")
    echo "wide at 200 %: $ink dark pixels"
    ((ink > 200)) || fail "tracemonkey at 200 % is blank"
    kill -0 "$app" 2>/dev/null || fail "the application ended at 200 %"
  else
    fail "tracemonkey did not open"
  fi
fi
grep -h "max size is\|gsk_\|cairo_status" "$work"/*.out && fail "the renderer complained"
if [[ -n "${app:-}" ]]; then
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
fi
# ARDIX_GUI_KEEP names a folder that keeps the screenshots.
if [[ -n "${ARDIX_GUI_KEEP:-}" ]]; then cp "$work"/*.png "$work"/*.pgm "$ARDIX_GUI_KEEP"/ 2>/dev/null || true; fi
guiReport "long documents ($which)" "$work"/*.out
