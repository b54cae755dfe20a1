#!/usr/bin/env bash
# Checks the application without a display, as continuous integration runs
# it: each edition takes its own scheme's URLs and refuses others, "open"
# hands a path below the home folder to the file opening, a refused URL
# exits 1 with "processURL: FAILED", and scripted answers drive the
# extension repair. No display and no session bus are used.
#
# Usage: scripts/check-headless.sh BUILD_FOLDER
set -euo pipefail

build="${1:?usage: check-headless.sh BUILD_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkWork
checkHeadlessHome "$root"
# expectStatus WANTED PROGRAM ARGUMENTS...
expectStatus() {
  local wanted="$1" status=0
  shift
  "$build/$1" "${@:2}" >"$work/out" 2>&1 || status=$?
  [[ "$status" == "$wanted" ]] || fail "$* exited $status, not $wanted: $(cat "$work/out")"
}

expectStatus 0 belvo 'belvo://preferences/general'
expectStatus 1 belvo 'ardix://preferences/general'
grep -q '"call":"showPreferences(general)"' "$ARDIX_UI_LOG" || fail "no showPreferences(general)"
expectStatus 1 ardix 'ardix://nothing/'
grep -q 'processURL: FAILED' "$work/out" || fail "no processURL: FAILED on the error stream"
expectStatus 1 ardix 'https://open/?filepath=x.pdf'
expectStatus 0 ardix --headless 'ardix://statusupdate/?destinationPath=/d&status=success'
expectStatus 1 ardix --headless 'ardix://statusupdate/?destinationPath=/d&status=done'
# A conversion at once that fails ends the process with status 1.
printf '%%PDF-1.4\nnothing else\n' >"$HOME/damaged.pdf"
expectStatus 1 ardix --headless --gui -convertToIDML "$HOME/damaged.pdf"
grep -q 'CANNOT READ' "$work/out" || fail "the failed conversion did not say why: $(cat "$work/out")"

cp "$root/samples/sample.pdf" "$HOME/x.pdf"
expectStatus 0 ardix 'ardix://OPEN/?filepath=~/x.pdf'
grep -q "\"call\":\"application:openFile:\",\"path\":\"$HOME/x.pdf\"" "$ARDIX_UI_LOG" ||
  fail "open did not hand \$HOME/x.pdf to application:openFile:"

# A PDF without its extension: "Missing File Extension", Continue, reopened.
cp "$root/samples/sample.pdf" "$HOME/report"
expectStatus 0 ardix "$HOME/report"
grep -q '"message":"Missing File Extension"' "$work/out" || fail "no Missing File Extension request"
[[ -f "$HOME/report.pdf" ]] || fail "report was not renamed to report.pdf"
# Scripted: Cancel keeps the name.
cp "$root/samples/sample.pdf" "$HOME/letter.txt"
echo '{"button": "Cancel"}' >"$work/answers"
ARDIX_UI_ANSWERS="$work/answers" expectStatus 0 ardix "$HOME/letter.txt"
[[ -f "$HOME/letter.txt" ]] || fail "Cancel renamed letter.txt"

# The terminal road's program links none of the libraries of the desktop,
# the network, printing, page drawing (poppler, cairo), TIFF, JPEG 2000 and
# JBIG2 images, decryption, launching (GIO) or dates (ICU's formatting
# library): they are loaded when first used.
if linked="$(readelf -d "$build/ardix" 2>/dev/null | grep -E 'NEEDED.*(gtk|gdk|pango|glibmm|giomm|gio-2|gobject|curl|cups|poppler|cairo|tiff|openjp2|jbig2dec|mbedcrypto|icui18n|hyphen)')"; then
  fail "ardix links what it should load when needed: $linked"
fi
# Without its desktop module the program still converts and prints its
# edition, and the application road exits 1 naming the missing module.
mkdir -p "$work/bare"
cp "$build/ardix" "$work/bare/ardix"
"$work/bare/ardix" --edition-info >"$work/out" 2>&1 || fail "--edition-info needs the module: $(cat "$work/out")"
status=0
"$work/bare/ardix" --headless 'ardix://preferences/general' >"$work/out" 2>&1 || status=$?
[[ "$status" == 1 ]] || fail "the application without its module exited $status, not 1"
grep -q 'cannot load ardix-headless.so' "$work/out" || fail "no message naming the missing module: $(cat "$work/out")"

if ((failures > 0)); then
  exit 1
fi
echo "headless: ok"
