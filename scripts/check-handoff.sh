#!/usr/bin/env bash
# Checks the hand-off between real editions: after `cmake --install` into a
# temporary prefix (its programs on PATH, its desktop entries found by the
# desktop), `belvo` asked to export a PDF hands it to ardix by URL, ardix
# converts it without a window and reports back, and belvo ends with the
# package at the destination. Without an edition that opens PDF, the
# hand-off ends at once with -20. Runs itself in a private session
# (scripts/private-session.sh: the reports reach the running belvo over its
# session bus); exits 77 (skipped)
# without dbus-run-session, update-desktop-database or the corpus.
#
# Usage: scripts/check-handoff.sh BUILD_TREE CORPUS_FOLDER
set -euo pipefail

tree="$(cd "${1:?usage: check-handoff.sh BUILD_TREE CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-handoff.sh BUILD_TREE CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
pdf="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
if [[ -z "${ARDIX_HANDOFF_INNER:-}" ]]; then
  checkRequire dbus-run-session update-desktop-database unzip
  checkSamples "$pdf"
  checkWork
  cmake --install "$tree" --prefix "$work/prefix" >/dev/null
  update-desktop-database "$work/prefix/share/applications"
  mkdir -p "$work/home"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_CONFIG_HOME="$work/config" \
    XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" ARDIX_UI_LOG="$work/ui.log" \
    XDG_DATA_DIRS="$work/prefix/share:/usr/share" PATH="$work/prefix/bin:$PATH" \
    ARDIX_HANDOFF_INNER="$work" bash "$root/scripts/private-session.sh" -- \
    bash "$0" "$tree" "$corpus" || status=$?
  exit "$status"
fi

work="$ARDIX_HANDOFF_INNER"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/testing/lsan-fontconfig.supp}"

mkdir -p "$work/home/docs"
cp "$pdf" "$work/home/docs/F.pdf"
chmod u+w "$work/home/docs/F.pdf"
status=0
timeout 600 belvo --headless "belvo://export/?filepath=$work/home/docs/F.pdf&format=idml" \
  >"$work/belvo.out" 2>&1 || status=$?
[[ "$status" == 0 ]] || fail "belvo exited $status: $(cat "$work/belvo.out")"
grep -qF 'Beginning the IDML Export Process in Ardix.' "$work/belvo.out" ||
  fail "belvo did not log the hand-off"
grep -qE "^ardix://export/\?filepath=%2F.*F\.pdf&destinationPath=%2F[^&]*&format=IDML&statusUpdatesUrl=belvo%3A%2F%2Fstatusupdate%2F" \
  "$work/belvo.out" || fail "belvo did not log the hand-off URL: $(cat "$work/belvo.out")"
grep -q '"product":"Ardix"' "$work/ui.log" || fail "ardix did not start"
grep -q '"status":"Success"' "$work/ui.log" || fail "belvo received no success report"
[[ "$(unzip -Z1 "$work/home/docs/F/F.idml" 2>/dev/null | head -1)" == mimetype ]] ||
  fail "no package at the destination $work/home/docs/F"

# No installed edition opens PDF: the hand-off ends at once.
rm "$work/prefix/share/applications/"{ardix,dorlen,evrith}.desktop
update-desktop-database "$work/prefix/share/applications"
cp "$pdf" "$work/home/docs/G.pdf"
chmod u+w "$work/home/docs/G.pdf"
started=$SECONDS
timeout 300 belvo --headless "belvo://export/?filepath=$work/home/docs/G.pdf&format=idml" \
  >"$work/alone.out" 2>&1 || true
grep -q 'Conversion Finished With Error: CONVERSION ERROR' "$work/alone.out" ||
  fail "without a PDF edition belvo did not end with -20: $(cat "$work/alone.out")"
((SECONDS - started < 120)) || fail "without a PDF edition belvo took $((SECONDS - started)) s"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "hand-off: all checks passed"
