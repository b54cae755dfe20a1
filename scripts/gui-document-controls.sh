#!/usr/bin/env bash
# The document windows' controls on a virtual display: with
# "documentPreferTabs" false, ardix --gui A.pdf then B.pdf gives two
# windows, and with it true one window with two tabs; the application action "thumbnailposition" with "left" moves the
# strip of both windows, checks the Left item and stores "thumbnailPosition"
# = "left"; the action "documentinfo" shows the inspector's popover and,
# again, hides it. Runs itself under dbus-run-session and xvfb-run with
# fresh XDG folders; exits 77 (skipped) when those tools, xdotool, jq or the
# sample are missing.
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
  guiRequire xvfb-run dbus-run-session xdotool jq gdbus
  if [[ ! -f "$sample" ]]; then
    echo "$sample is missing: skipped"
    exit 77
  fi
  guiPrepare
  guiAgreementAccepted
  jq '. + {"documentPreferTabs": false}' "$work/config/ardix/com.norvane.ardix.json" \
    >"$work/settings.json"
  mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/A.pdf"
  cp "$sample" "$work/docs/B.pdf"
  guiRunInner ARDIX_GUI_CONTROLS_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_CONTROLS_INNER"
guiInner "$root"
actions() {
  gdbus call --session --dest com.norvane.ardix --object-path /com/norvane/ardix \
    --method "org.gtk.Actions.$1" "${@:2}"
}

"$build/ardix" --gui "$work/docs/A.pdf" >"$work/ardix.out" 2>&1 &
app=$!
waitFor 600 xdotool search --onlyvisible --name '^A.pdf - PDF$' || fail "no window for A.pdf"
"$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 600 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "no window for B.pdf"
windows="$(xdotool search --onlyvisible --name '^[AB].pdf - PDF$' | wc -l)"
[[ "$windows" == 2 ]] || fail "expected two windows, found $windows"
waitFor 600 bash -c "[[ \$(grep -c '\"event\":\"progressEnd\",\"id\":\"documentProcessing\"' '$ARDIX_UI_LOG') -ge 2 ]]" ||
  fail "the documents did not finish loading"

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

kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

# With "documentPreferTabs" true the two documents share one window.
jq '. + {"documentPreferTabs": true}' "$work/config/ardix/com.norvane.ardix.json" \
  >"$work/settings.json"
mv "$work/settings.json" "$work/config/ardix/com.norvane.ardix.json"
: >"$ARDIX_UI_LOG"
"$build/ardix" --gui "$work/docs/A.pdf" >>"$work/ardix.out" 2>&1 &
app=$!
waitFor 600 xdotool search --onlyvisible --name '^A.pdf - PDF$' || fail "no window for A.pdf"
"$build/ardix" --gui "$work/docs/B.pdf" >>"$work/ardix.out" 2>&1 || true
waitFor 600 grep -q '"event":"documentTab","window":"[^"]*","tabs":2' "$ARDIX_UI_LOG" ||
  fail "B.pdf did not open as a second tab"
waitFor 60 xdotool search --onlyvisible --name '^B.pdf - PDF$' || fail "the window does not show B.pdf"
windows="$(xdotool search --onlyvisible --name '^[AB].pdf - PDF$' | wc -l)"
[[ "$windows" == 1 ]] || fail "expected one window with two tabs, found $windows windows"
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

if ((failures > 0)); then
  echo "--- ui.log"
  tail -30 "$ARDIX_UI_LOG"
  echo "--- output"
  tail -30 "$work/ardix.out"
  exit 1
fi
echo "document controls: passed"
