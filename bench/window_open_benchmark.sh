#!/usr/bin/env bash
# Document window benchmark (not a test): opens each FILE in the optimised
# build's desktop window on a virtual display (GTK's default renderer, fresh
# XDG folders) and prints the time until the window first shows ink of a
# page, the time until the reading sheet goes, and the window's peak memory
# after loading and again after zooming in and going to the last page (End),
# beside dsinspect's wall time and peak memory for the same file (the
# engine's read alone). Each file is opened once before it is measured
# (ARDIX_BENCH_COLD set: not), as a user's earlier run would have: the font
# caches of the fresh home made and the questions about glyphs without
# characters answered (with Save and Continue) and kept.
#
# Usage, from the repository root:
#   bash bench/window_open_benchmark.sh FILE...
#
# Needs the release build (ardix and dsinspect), Xvfb, xdotool, ImageMagick,
# jq, gdbus and GNU time. ARDIX_BUILD names another build folder,
# ARDIX_EDITION the edition to run (belvo opens IDML packages),
# ARDIX_BENCH_WRAP a command to run the window under (a profiler, whose own
# memory the peak then counts), ARDIX_BENCH_KEEP a folder that keeps each
# run's UI log.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${ARDIX_BUILD:-$root/build/release}" && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_WINDOW_BENCH_INNER:-}" ]]; then
  (($# > 0)) || { echo "usage: window_open_benchmark.sh FILE..." >&2; exit 2; }
  checkRequire Xvfb dbus-run-session xdotool import convert jq gdbus
  files=()
  for file; do files+=("$(realpath "$file")"); done
  for file in "${files[@]}"; do
    /usr/bin/time -f "%e %M" -o /tmp/window-bench-time.$$ "$build/dsinspect" "$file" \
      --json >/dev/null 2>&1 || true
    read -r wall kb < <(tail -1 /tmp/window-bench-time.$$)
    printf "%s: dsinspect %.2f s, peak %d MiB\n" "$(basename "$file")" "$wall" $((kb / 1024))
  done
  rm -f /tmp/window-bench-time.$$
  guiPrepare
  guiAgreementAccepted
  for edition in belvo cantry dorlen evrith; do
    cp "$work/config/ardix/com.norvane.ardix.secondary.json" \
      "$work/config/ardix/com.norvane.$edition.secondary.json"
    cp "$work/config/ardix/com.norvane.ardix.json" "$work/config/ardix/com.norvane.$edition.json"
  done
  guiRunInner ARDIX_WINDOW_BENCH_INNER 1400x900x24 "$0" "${files[@]}"
fi

work="$ARDIX_WINDOW_BENCH_INNER"
guiInner "$root"

# shown FILE: whether the view area (right of the strip, below the bar) shows
# a page: the grey pasteboard around it (a reading sheet covers it in white)
# and ink on it.
shown() {
  local grey ink
  grey=$(convert "$1" -crop "+200+80" +repage -colorspace gray -fill black \
    +opaque 'gray(170)' -fill white -opaque 'gray(170)' -format '%[fx:int(mean*w*h)]' info:)
  ink=$(convert "$1" -crop "+200+80" +repage -colorspace gray -threshold 50% -negate \
    -format '%[fx:int(mean*w*h)]' info:)
  ((grey > 20000 && ink > 500))
}
peak() { awk '/VmHWM/ {print int($2 / 1024)}' "/proc/$1/status" 2>/dev/null || echo 0; }

edition="${ARDIX_EDITION:-ardix}"
# released: waits (up to 10 s) until no instance holds the application's
# name on the bus, so that the next run is not handed to the one ending.
released() {
  local tries
  for ((tries = 0; tries < 50; tries++)); do
    gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.NameHasOwner "com.norvane.$edition" 2>/dev/null |
      grep -q true || return 0
    sleep 0.2
  done
}
# openWindow FILE WARM: one run of the window on FILE; WARM 1 only opens it (the
# font caches made, the glyph questions answered and their answers kept),
# 0 measures and prints.
openWindow() {
  local file="$1" warm="$2"
  local name app window first loaded started until editor question afterLoad afterEnd
  name="$(basename "$file")"
  : >"$ARDIX_UI_LOG"
  started=$(date +%s%N)
  # shellcheck disable=SC2086 # ARDIX_BENCH_WRAP is a command and its words.
  ${ARDIX_BENCH_WRAP:-} "$build/ardix" ${ARDIX_EDITION:+--edition "$ARDIX_EDITION"} --gui "$file" \
    >"$work/out" 2>&1 &
  app=$!
  window=""
  first=""
  loaded=""
  until=$((SECONDS + 300))
  while ((SECONDS < until)) && kill -0 "$app" 2>/dev/null; do
    # A PDF with glyphs that map to no character asks about them: answered
    # at once with Save and, asked whether to go on without substitutes,
    # Continue (the second of the two buttons along the bottom).
    editor="$(xdotool search --onlyvisible --name '^Unknown Characters$' 2>/dev/null | head -1 || true)"
    if [[ -n "$editor" ]]; then
      xdotool windowfocus --sync "$editor" key --clearmodifiers alt+s 2>/dev/null || true
    fi
    question="$(xdotool search --onlyvisible --name '^Some Characters have not been Substituted$' \
      2>/dev/null | head -1 || true)"
    if [[ -n "$question" ]]; then
      eval "$(xdotool getwindowgeometry --shell "$question")"
      xdotool mousemove --window "$question" $((WIDTH * 3 / 4)) $((HEIGHT - 18)) click 1 || true
    fi
    if [[ -z "$window" ]]; then
      window="$(xdotool search --onlyvisible --name "^$name" 2>/dev/null | head -1 || true)"
    fi
    if [[ -n "$window" && -z "$first" ]]; then
      import -window "$window" "$work/shot.png" 2>/dev/null || true
      if [[ -f "$work/shot.png" ]] && shown "$work/shot.png"; then
        first=$((($(date +%s%N) - started) / 1000000))
      fi
    fi
    if [[ -z "$loaded" ]] &&
      grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG"; then
      loaded=$((($(date +%s%N) - started) / 1000000))
    fi
    [[ -n "$first" && -n "$loaded" ]] && break
    sleep 0.2
  done
  if ((warm)); then
    kill "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
    released
    return
  fi
  sleep 2
  afterLoad="$(peak "$app")"
  if [[ -n "$window" ]]; then
    for _ in 1 2 3 4; do
      gdbus call --session --dest "com.norvane.$edition" --object-path "/com/norvane/$edition" \
        --method org.gtk.Actions.Activate zoomin '[]' '{}' >/dev/null 2>&1 || true
    done
    sleep 2
    xdotool mousemove --window "$window" 800 500 key --window "$window" End || true
    sleep 5
  fi
  afterEnd="$(peak "$app")"
  if [[ -z "$loaded" ]]; then
    tail -5 "$work/out"
    tail -5 "$ARDIX_UI_LOG" | cut -c1-300
  fi
  if [[ -n "${ARDIX_BENCH_KEEP:-}" ]]; then
    cp "$ARDIX_UI_LOG" "$ARDIX_BENCH_KEEP/$name.log"
    cp "$work/out" "$ARDIX_BENCH_KEEP/$name.out"
  fi
  echo "$name: first page ${first:-none} ms, read ${loaded:-never} ms, peak $afterLoad MiB" \
    "after loading, $afterEnd MiB after zoom and End"
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  released
}

# A first run of each file as a user's earlier one: its answers kept and the
# caches made, so that the measured runs time the window alone.
if [[ -z "${ARDIX_BENCH_COLD:-}" ]]; then
  for file; do openWindow "$file" 1; done
fi
for file; do openWindow "$file" 0; done
