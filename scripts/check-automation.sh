#!/usr/bin/env bash
# Checks the on-open automation of document windows without a display: with
# the IDML and PDF exports switched on, `ardix --headless Brochure.pdf`
# writes the package Brochure_idml/Brochure.idml (its first entry
# "mimetype"), starts the PDF export into Brochure_pdf only after the IDML
# export has ended (UI-log order) and closes the window when both have
# ended; a fixed destination folder that does not exist reports "The
# Destination Path does not exist!" and makes nothing. Exits 77 (skipped)
# when the shared samples are absent.
#
# Usage: scripts/check-automation.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: check-automation.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
checkSamples "$sample"
checkWork
checkHeadlessHome "$root"
mkdir -p "$work/docs"

cp "$sample" "$work/docs/Brochure.pdf"
"$build/ardix-dev" write onDocumentOpenExportIdml true >/dev/null
"$build/ardix-dev" write onDocumentOpenExportPdf true >/dev/null
"$build/ardix" --headless "$work/docs/Brochure.pdf" >"$work/out" 2>&1 ||
  fail "ardix --headless exited $?: $(tail -5 "$work/out")"
package="$work/docs/Brochure_idml/Brochure.idml"
if [[ -f "$package" ]]; then
  # sed reads the whole listing: head would end unzip early (a broken pipe).
  first="$(unzip -Z1 "$package" | sed -n 1p)"
  [[ "$first" == mimetype ]] || fail "the package's first entry is $first"
else
  fail "no Brochure_idml/Brochure.idml"
fi
[[ -d "$work/docs/Brochure_pdf" ]] || fail "no folder Brochure_pdf"
order="$(grep -oE '"event":"export(Started|Ended)","progressId":"export(Idml|Pdf)"' "$ARDIX_UI_LOG" |
  sed -E 's/.*"event":"([a-zA-Z]*)","progressId":"([a-zA-Z]*)"/\1 \2/' | tr '\n' ',' || true)"
expected="exportStarted exportIdml,exportEnded exportIdml,exportStarted exportPdf,exportEnded exportPdf,"
[[ "$order" == "$expected" ]] || fail "the steps ran as $order"
grep -qF '"closed":true' "$ARDIX_UI_LOG" || fail "the window did not close after the automation"

# A fixed folder that does not exist: the alert, and nothing made.
rm -rf "$work/docs/Brochure_idml" "$work/docs/Brochure_pdf" "$ARDIX_UI_LOG"
"$build/ardix-dev" write onDocumentOpenExportPdf false >/dev/null
"$build/ardix-dev" write onDocumentOpenExportToAbsolute true >/dev/null
"$build/ardix-dev" write-text onDocumentOpenExportTo "~/Exports" >/dev/null
"$build/ardix" --headless "$work/docs/Brochure.pdf" >"$work/out" 2>&1 ||
  fail "ardix --headless exited $? with a missing folder: $(tail -5 "$work/out")"
grep -qF 'The Destination Path does not exist! Please check the Automation Preferences.' "$work/out" ||
  fail "no alert for the missing destination"
[[ ! -e "$work/docs/Brochure_idml" && ! -e "$work/home/Exports" ]] || fail "a folder was made"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "on-open automation: all checks passed"
