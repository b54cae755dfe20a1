#!/usr/bin/env bash
# Checks the messages of files that are not converted, on the terminal road
# (EDITION -convertToIDML FILE) and on the window road without a display
# (EDITION --headless --gui -convertToIDML FILE): a missing, empty or
# damaged file, an old Publisher file, another edition's type and an
# encrypted PDF each fail with words a user can act on, and --help and
# --version print and succeed on both.
#
# Usage: scripts/check-messages.sh BUILD_FOLDER CORPUS_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-messages.sh BUILD_FOLDER CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-messages.sh BUILD_FOLDER CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
oldPublisher="$corpus/pub/libmspub-8.0-test97.pub"
encrypted="$corpus/pdf/sample-files-libreoffice-writer-password.pdf"
pdf="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkSamples "$oldPublisher" "$encrypted" "$pdf"
checkWork
checkHeadlessHome "$root"
mkdir -p "$work/files"

files="$work/files"
: >"$files/empty.pdf"
printf '%%PDF-1.4\nnothing else\n' >"$files/damaged.pdf"
cp "$oldPublisher" "$files/old.pub"
cp "$encrypted" "$files/locked.pdf"
cp "$pdf" "$files/trivial.pdf"

# case NAME EDITION STATUS TEXT ARGUMENTS...: both roads exit STATUS and say
# TEXT (on their output or in the window's log). ARGUMENTS are those of the
# terminal road; the window road gets --headless --gui in front.
case_() {
  local name="$1" edition="$2" wanted="$3" text="$4"
  shift 4
  local road status
  for road in terminal window; do
    local arguments=("$@")
    [[ "$road" == window ]] && arguments=(--headless --gui "$@")
    : >"$ARDIX_UI_LOG"
    status=0
    "$build/$edition" "${arguments[@]}" >"$work/out" 2>&1 || status=$?
    cat "$ARDIX_UI_LOG" >>"$work/out"
    [[ "$status" == "$wanted" ]] || fail "$name ($road): exit status $status, not $wanted: $(cat "$work/out")"
    grep -qF -- "$text" "$work/out" || fail "$name ($road): no \"$text\" in: $(cat "$work/out")"
  done
}

case_ missing ardix 1 "o file or folder at $files/missing.pdf" -convertToIDML "$files/missing.pdf"
case_ empty ardix 1 "empty" -convertToIDML "$files/empty.pdf"
case_ damaged ardix 1 "CANNOT READ" -convertToIDML "$files/damaged.pdf"
case_ "old Publisher" evrith 1 "Publisher 2000 files and older cannot be read; save them as Publisher 2002 or later" \
  -convertToIDML "$files/old.pub"
if [[ -f "$corpus/pub/libmspub-9.0-text-format.pub" ]]; then
  cp "$corpus/pub/libmspub-9.0-text-format.pub" "$files/p2000.pub"
  case_ "Publisher 2000" evrith 1 "Publisher 2000 files and older cannot be read" -convertToIDML "$files/p2000.pub"
fi
case_ "other edition" cantry 1 "opens in Ardix, not in Cantry" -convertToIDML "$files/trivial.pdf"
case_ encrypted ardix 1 "ENCRYPTION ERROR" -convertToIDML "$files/locked.pdf"
case_ "encrypted, where" ardix 1 "needs a password" -convertToIDML "$files/locked.pdf"
case_ help belvo 0 "Usage: belvo " --help
case_ version belvo 0 "Belvo " --version
# Nothing was written beside the files that failed.
leftovers="$(find "$files" -mindepth 1 -name '*_idml')"
[[ -z "$leftovers" ]] || fail "output folders left behind: $leftovers"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "messages: all checks passed"
