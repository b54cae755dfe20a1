#!/usr/bin/env bash
# Checks the editions and the settings through the built programs: the
# edition links of the build tree, --edition-info, the exit status of an
# unknown --edition, a conversion refused by belvo and made by dorlen, and
# the settings read and written by ardix-dev in a fresh configuration folder.
#
# Exits 77 (skipped) without jq.
#
# Usage: scripts/check-editions.sh BUILD_FOLDER   (the folder holding ardix)
set -euo pipefail

build="${1:?usage: check-editions.sh BUILD_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkRequire jq
checkWork
export XDG_CONFIG_HOME="$work/config"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/testing/lsan-fontconfig.supp}"
failures=0
expect() {  # expect DESCRIPTION ACTUAL WANTED
  if [[ "$2" != "$3" ]]; then
    echo "FAIL: $1: got '$2', want '$3'"
    failures=$((failures + 1))
  fi
}

types() { "$build/$1" --edition-info | jq -c "$2"; }
expect "ardix types" "$(types ardix .openableDocumentTypes)" "[7]"
expect "belvo types" "$(types belvo .openableDocumentTypes)" "[2,3]"
expect "cantry types" "$(types cantry .openableDocumentTypes)" "[4]"
expect "dorlen types" "$(types dorlen '.openableDocumentTypes | sort')" "[2,4,6,7]"
expect "evrith types" "$(types evrith .openableDocumentTypes)" "[2,4,7,6,8,9,10,11,13,14,12,15,16,17,18,3,5,24]"
expect "belvo identity" "$(types belvo '[.productName, .scheme]')" '["Belvo","belvo"]'
expect "--edition evrith" "$("$build/ardix" --edition evrith --edition-info | jq -r .edition)" "Evrith"
status=0
"$build/ardix" --edition Belvo --edition-info >/dev/null 2>&1 || status=$?
expect "--edition Belvo" "$status" "2"

dev="$build/ardix-dev"
expect "registered defaults" "$("$dev" defaults | jq length)" "42"
expect "display units" "$("$dev" read documentDisplayUnits | jq -c '[.value, .string]')" '[551,"551"]'
expect "page numbering" "$("$dev" read documentPageNumbering | jq -c .value)" "null"
expect "stories format" "$("$dev" read onDocumentOpenExportStoriesFormat | jq -c '[.value, .conversionType]')" '["HTML",17]'
"$dev" write loResPreviewExtractMode 3
expect "lo-res mode" "$("$dev" read loResPreviewExtractMode | jq .integer)" "3"
"$dev" write-text pageCaptionTextColor blue
expect "colour text" "$("$dev" read pageCaptionTextColor | jq .color)" "null"
"$dev" write onLaunchShowGetStarted false
"$dev" write pageCaptionOpacity 0.5
store="$("$dev" store-path | jq -r .)"
expect "stored keys" "$(jq -c keys "$store")" '["loResPreviewExtractMode","onLaunchShowGetStarted","pageCaptionOpacity","pageCaptionTextColor"]'
"$dev" reset
expect "after reset" "$("$dev" read onLaunchShowGetStarted | jq .value),$("$dev" read pageCaptionOpacity | jq .value)" "true,0.8"
"$dev" --edition belvo write runCount 1
expect "belvo store" "$(basename "$("$dev" --edition belvo store-path | jq -r .)")" "$(basename "$store" | sed 's/\.ardix\.json$/.belvo.json/')"

pdf="$root/../shared/corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
if [[ -f "$pdf" ]]; then
  mkdir "$work/docs"
  cp "$pdf" "$work/docs/trivial.pdf"
  status=0
  "$build/belvo" -convertToIDML "$work/docs/trivial.pdf" >/dev/null 2>&1 || status=$?
  expect "belvo conversion status" "$status" "1"
  expect "belvo writes nothing" "$(ls "$work/docs")" "trivial.pdf"
  status=0
  "$build/dorlen" -convertToIDML "$work/docs/trivial.pdf" >/dev/null 2>&1 || status=$?
  expect "dorlen conversion status" "$status" "0"
  expect "dorlen converts" "$(ls "$work/docs/trivial_idml")" "trivial.idml"
else
  echo "shared sample documents missing: conversions skipped"
fi

if ((failures > 0)); then exit 1; fi
echo "editions and settings: all checks passed"
