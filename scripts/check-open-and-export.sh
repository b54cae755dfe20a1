#!/usr/bin/env bash
# Checks the URL command "openandexport" without a display: the PDF opens in
# a document window, which exports it beside the file into Flyer_idml (then
# Flyer_idml_1 when that folder exists) and closes; the command exits 0. A
# PNG export goes into Flyer_png. A file the edition does not open is
# accepted and exports nothing.
#
# Usage: scripts/check-open-and-export.sh BUILD_FOLDER CORPUS_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-open-and-export.sh BUILD_FOLDER CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-open-and-export.sh BUILD_FOLDER CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
pdf="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
checkSamples "$pdf"
checkRequire unzip
checkWork
checkHeadlessHome "$root"
docs="$HOME/docs"
mkdir "$docs"
cp "$pdf" "$docs/Flyer.pdf"
chmod u+w "$docs/Flyer.pdf"

# run NAME URL: ardix --headless with the URL; the status in $status.
run() {
  status=0
  timeout 300 "$build/ardix" --headless "$2" >"$work/$1.out" 2>&1 || status=$?
}
# package FOLDER: fails unless FOLDER holds Flyer.idml, a ZIP that starts with
# its mimetype entry.
package() {
  [[ -f "$1/Flyer.idml" ]] || {
    fail "no package in $1: $(ls "$1" 2>&1)"
    return
  }
  [[ "$(unzip -Z1 "$1/Flyer.idml" 2>/dev/null | head -1)" == mimetype ]] ||
    fail "$1/Flyer.idml does not start with mimetype"
}

run first "ardix://openandexport/?filepath=$docs/Flyer.pdf&format=idml"
[[ "$status" == 0 ]] || fail "openandexport exited $status: $(tail -5 "$work/first.out")"
! grep -q 'processURL: FAILED' "$work/first.out" || fail "openandexport was refused"
package "$docs/Flyer_idml"
grep -q '"exportEnded"' "$ARDIX_UI_LOG" || fail "the window logged no exportEnded"
grep -q '"progressId":"openAndExportAs_' "$ARDIX_UI_LOG" || fail "no openAndExportAs_ progress id"

# The folder exists now: the next export takes the first free number.
run second "ardix://openandexport/?filepath=$docs/Flyer.pdf&format=idml"
[[ "$status" == 0 ]] || fail "the second openandexport exited $status"
package "$docs/Flyer_idml_1"
[[ "$(find "$docs/Flyer_idml" -type f | wc -l)" == 1 ]] || fail "Flyer_idml was written again"

run png "ardix://openandexport/?filepath=$docs/Flyer.pdf&format=png"
[[ "$status" == 0 ]] || fail "the PNG openandexport exited $status"
[[ -n "$(find "$docs/Flyer_png" -name '*.png' 2>/dev/null)" ]] || fail "no PNG in Flyer_png"

# A text file named as a PDF does not open: accepted, nothing written.
printf 'not a pdf\n' >"$docs/Notes.pdf"
run notes "ardix://openandexport/?filepath=$docs/Notes.pdf&format=idml"
[[ "$status" == 0 ]] || fail "openandexport of a damaged file exited $status"
[[ ! -e "$docs/Notes_idml" ]] || fail "a damaged file made Notes_idml"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "openandexport: all checks passed"
