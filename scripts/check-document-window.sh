#!/usr/bin/env bash
# Checks document windows without a display: `ardix --headless FILE` opens
# the file in a window that only writes to the UI log, previews it and
# closes itself once loaded. A copy of a sample PDF is titled "NAME - PDF",
# its info line names as many pages as pdfinfo counts, as do its thumbnail
# strip and its captions (the first "612 x 792 pts"), and the usage event
# "document_open" carries that page count and the error count of the
# preview; a password-protected PDF whose prompt goes unanswered is
# cancelled; an unreadable file (mode 000, read as a user other than root)
# shows "Unable to Read File" and opens no window. Exits 77 (skipped) when
# the shared samples are absent.
#
# Usage: scripts/check-document-window.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: check-document-window.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
locked="$corpus/pdf/sample-files-libreoffice-writer-password.pdf"
checkSamples "$sample" "$locked"
checkWork
chmod 755 "$work"
checkHeadlessHome "$root"
export ARDIX_ANALYTICS_LOG="$work/analytics.log"
has() {
  grep -qF -- "$2" "$1"
}

cp "$sample" "$work/pdfjs-tracemonkey.pdf"
"$build/ardix" --headless "$work/pdfjs-tracemonkey.pdf" >"$work/out" 2>&1 ||
  fail "ardix --headless exited $?: $(tail -5 "$work/out")"
has "$ARDIX_UI_LOG" '"title":"pdfjs-tracemonkey.pdf - PDF"' || fail "no window titled pdfjs-tracemonkey.pdf - PDF"
if command -v pdfinfo >/dev/null; then
  pages="$(pdfinfo "$sample" | awk '/^Pages:/ {print $2}')"
else
  pages=14
fi
has "$ARDIX_UI_LOG" "\"info\":\"of $pages pages in " || fail "the info line does not name $pages pages"
has "$ARDIX_UI_LOG" "\"event\":\"thumbnails\",\"count\":$pages" || fail "the strip does not hold $pages pages"
has "$ARDIX_UI_LOG" '"captions":["612 x 792 pts"' || fail "the first page's caption is not 612 x 792 pts"
has "$ARDIX_UI_LOG" '"documentWindow","window":"document-1","closed":true' ||
  fail "the window did not close itself"
errors="$(grep -o '"event":"documentOpen"[^}]*' "$ARDIX_UI_LOG" | grep -o '"errors":[0-9]*' | cut -d: -f2)"
opened="$(grep '"document_open"' "$work/analytics.log" || true)"
[[ -n "$opened" ]] || fail "no document_open event"
[[ "$opened" == *"\"page_count\": \"$pages\""* ]] || fail "document_open without page_count $pages: $opened"
[[ -n "$errors" && "$opened" == *"\"error_count\": \"$errors\""* ]] ||
  fail "document_open's error_count is not the preview's $errors: $opened"
if [[ "$errors" == 0 && "$opened" == *error_level* ]]; then
  fail "error_level without errors: $opened"
fi

# The password prompt unanswered: cancelled.
cp "$locked" "$work/locked.pdf"
"$build/ardix" --headless "$work/locked.pdf" >"$work/out" 2>&1 || true
has "$work/out" 'The PDF is Password Protected!' || fail "no password prompt"
has "$work/analytics.log" '"document_open_cancel", "segmentation": {"error": "password_protected"}' ||
  fail "no document_open_cancel with password_protected"

# A file nobody may read, opened by a user other than root.
printf '%%PDF-1.4\n' >"$work/x.pdf"
chmod 000 "$work/x.pdf"
runAs=()
if [[ "$(id -u)" == 0 ]]; then
  if command -v setpriv >/dev/null; then
    chmod -R a+rwX "$work/home" "$work"
    chmod 000 "$work/x.pdf"
    runAs=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
  else
    echo "running as root without setpriv: the unreadable file is not checked"
  fi
fi
if [[ "$(id -u)" != 0 || ${#runAs[@]} -gt 0 ]]; then
  "${runAs[@]}" "$build/ardix" --headless "$work/x.pdf" >"$work/out" 2>&1 || true
  has "$work/out" '"message":"Unable to Read File"' || fail "no Unable to Read File: $(tail -3 "$work/out")"
  has "$work/out" 'The file x.pdf could not be read!' || fail "no 'The file x.pdf could not be read!'"
  if grep -q '"window":"document-[0-9]*"' <(grep 'x.pdf' "$ARDIX_UI_LOG"); then
    fail "a window was made for the unreadable file"
  fi
fi

if ((failures > 0)); then
  echo "--- ui.log"
  tail -20 "$ARDIX_UI_LOG"
  exit 1
fi
echo "document window (headless): ok"
