#!/usr/bin/env bash
# Checks the glyph editor without a display. With the marker file
# "Ardix_FORCEEDITGLYPHS" in the application's data folder, every glyph of a
# PDF font without ToUnicode map goes to the editor: opening a copy of
# pdfjs-tracemonkey.pdf (embedded Type 1 fonts, no ToUnicode maps) writes
# the editor's sheet to the UI log with its fonts (each named by pdffonts)
# and their counts. Scripted answers then drive it: Save without changes
# lets the preview finish and writes no glyph set; "A" typed for the first
# glyph without one and Save writes a glyph set into "EditedGlyphSets", and a later
# conversion of the same PDF carries more "A"s in its stories; Cancel ends
# the read as cancelled ("Preview Canceled").
#
# Without the marker, on the glyph test's one-line PDF whose fonts no
# installed font matches ("cat c\u00e0t", written by the content tests'
# fixture; skipped without that program, qpdf or fix-qdf): Save without
# changes writes nothing and the preview goes on; "A" for its glyphs
# without a character writes the font's glyph set and a later conversion
# reads "cat cAt" where the glyph's picture (a private-use character) stood;
# Cancel ends in "Preview Canceled".
# Exits 77 (skipped) when the shared samples are absent.
#
# Usage: scripts/check-glyph-editor.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: check-glyph-editor.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
checkSamples "$sample"
checkWork
checkHeadlessHome "$root"
unset ARDIX_UI_ANSWERS
mkdir -p "$XDG_DATA_HOME/Norvane/Ardix"
touch "$XDG_DATA_HOME/Norvane/Ardix/Ardix_FORCEEDITGLYPHS"
sets="$XDG_DATA_HOME/Norvane/EditedGlyphSets"
cp "$sample" "$work/paper.pdf"
has() {
  grep -qF -- "$2" "$1"
}
# Opens the copy with the scripted answers given as arguments.
open_with() {
  rm -f "$ARDIX_UI_LOG"
  printf '%s\n' "$@" >"$work/answers"
  ARDIX_UI_ANSWERS="$work/answers" timeout 600 "$build/ardix" --headless "$work/paper.pdf" \
    >"$work/out" 2>&1 || true
}
set_count() {
  find "$sets" -name '*.vkg' 2>/dev/null | wc -l
}
# The number of "A"s in the stories of a conversion of the copy.
story_a_count() {
  rm -rf "$work/paper_idml"
  timeout 600 "$build/ardix" -convertToIDML "$work/paper.pdf" >"$work/convert.out" 2>&1 || true
  local package
  package="$(find "$work/paper_idml" -name '*.idml' | head -1)"
  [[ -n "$package" ]] || { echo 0; return; }
  unzip -p "$package" 'Stories/*.xml' | sed -n 's/.*<Content>\(.*\)<\/Content>.*/\1/p' | tr -cd 'A' | wc -c
}

before="$(story_a_count)"

# Unanswered: the sheet lists the fonts with their counts; saved as it
# stands, the preview finishes.
open_with
line="$(grep '"event":"glyphEditor"' "$ARDIX_UI_LOG" | head -1 || true)"
[[ -n "$line" ]] || fail "no glyph editor sheet: $(tail -3 "$work/out")"
has "$ARDIX_UI_LOG" '"event":"documentOpen"' || fail "the preview did not finish after the sheet"
if [[ -n "$line" ]] && command -v pdffonts >/dev/null; then
  names="$(pdffonts "$sample" | awk 'NR > 2 {print $1}' | sed 's/^[A-Z]\{6\}+//')"
  fonts="$(python3 -c 'import json,sys; print("\n".join(json.loads(sys.argv[1])["fonts"]))' "$line")"
  [[ -n "$fonts" ]] || fail "the sheet lists no font"
  while IFS= read -r font; do
    grep -qxF -- "${font#*+}" <<<"$names" || fail "the sheet lists $font, which pdffonts does not"
  done <<<"$fonts"
  python3 -c 'import json,sys; s=json.loads(sys.argv[1]); assert len(s["fonts"]) == len(s["missingCounts"]) == len(s["substitutedCounts"]) and all(int(m) + int(t) > 0 for m, t in zip(s["missingCounts"], s["substitutedCounts"])) and any(int(m) > 0 for m in s["missingCounts"])' "$line" ||
    fail "the counts do not match the fonts: $line"
fi
[[ "$(set_count)" == 0 ]] || fail "a glyph set was written without changes"

# Save without changes: the preview goes on, nothing is written.
open_with '{"button": "Save"}' '{"button": "Continue"}'
has "$ARDIX_UI_LOG" '"event":"glyphEditorAnswer"' || fail "Save gave no answer"
has "$ARDIX_UI_LOG" '"didEdit":false' || fail "Save without changes counted as an edit"
has "$ARDIX_UI_LOG" '"event":"documentOpen"' || fail "the preview did not go on after Save"
[[ "$(set_count)" == 0 ]] || fail "a glyph set was written after Save without changes"

# Cancel: the read ends as cancelled and "Preview Canceled" follows.
open_with '{"button": "Cancel"}' '{"button": "Cancel"}'
has "$work/out" 'Preview Canceled' || fail "Cancel did not end in Preview Canceled"
has "$ARDIX_UI_LOG" '"event":"documentOpen"' && fail "the preview went on after Cancel"
[[ "$(set_count)" == 0 ]] || fail "a glyph set was written after Cancel"

# "A" for the first glyph without a character of the font with the most of
# them, then Save: a glyph set appears.
answer="$(python3 -c '
import json, sys
s = json.loads(sys.argv[1])
row = max(range(len(s["fonts"])), key=lambda i: int(s["missingCounts"][i]))
glyph = int(s["firstMissingGlyphs"][row])
print(json.dumps({"font": row, "type": [None] * glyph + ["A"], "button": "Save"}))' "$line")"
open_with "$answer" '{"button": "Continue"}'
has "$ARDIX_UI_LOG" '"didEdit":true' || fail "typing A was no edit"
[[ "$(set_count)" -gt 0 ]] || fail "no glyph set in EditedGlyphSets after Save"
has "$ARDIX_UI_LOG" '"event":"documentOpen"' || fail "the preview did not go on after the edit"
after="$(story_a_count)"
[[ "$after" -gt "$before" ]] || fail "the conversion carries no more A ($before, then $after)"

# The fixture whose fonts no installed font matches, without the marker.
rm -f "$XDG_DATA_HOME/Norvane/Ardix/Ardix_FORCEEDITGLYPHS"
rm -rf "$sets"
tests="$build/ardix_pdf_content_tests"
rm -f "$work/paper.pdf"
if [[ -x "$tests" ]] && command -v qpdf >/dev/null && command -v fix-qdf >/dev/null; then
  ARDIX_GLYPH_FIXTURE_OUT="$work/paper.pdf" "$tests" \
    --gtest_filter=GlyphFixture.WriteUnmatchedFontsFixture >"$work/fixture.out" 2>&1 || true
fi
if [[ -s "$work/paper.pdf" && "$(head -c 4 "$work/paper.pdf")" == "%PDF" ]]; then
  story_text() {
    rm -rf "$work/paper_idml"
    timeout 600 "$build/ardix" -convertToIDML "$work/paper.pdf" >"$work/convert.out" 2>&1 || true
    local package
    package="$(find "$work/paper_idml" -name '*.idml' | head -1)"
    [[ -n "$package" ]] && unzip -p "$package" 'Stories/*.xml' |
      sed -n 's/.*<Content>\(.*\)<\/Content>.*/\1/p' | tr -d '\n'
  }
  before="$(story_text)"
  # Unedited, the glyph without a character keeps its picture: a private-use
  # character of the embedded program stands where "~" would.
  python3 -c 'import re, sys; sys.exit(re.search("cat c[\ue100-\ueeff]t", sys.argv[1]) is None)' \
    "$before" || fail "the fixture converts to \"$before\", not cat c<picture>t"
  open_with '{"button": "Save"}' '{"button": "Continue"}'
  line="$(grep '"event":"glyphEditor"' "$ARDIX_UI_LOG" | head -1 || true)"
  [[ -n "$line" ]] || fail "the fixture shows no glyph editor"
  has "$ARDIX_UI_LOG" '"didEdit":false' || fail "the fixture: Save without changes counted as an edit"
  has "$ARDIX_UI_LOG" '"event":"documentOpen"' || fail "the fixture: the preview did not go on"
  [[ "$(set_count)" == 0 ]] || fail "the fixture: a glyph set was written without changes"

  open_with '{"button": "Cancel"}' '{"button": "Cancel"}'
  has "$work/out" 'Preview Canceled' || fail "the fixture: Cancel did not end in Preview Canceled"
  [[ "$(set_count)" == 0 ]] || fail "the fixture: a glyph set was written after Cancel"

  if [[ -n "$line" ]]; then
    # The editor lists every glyph of the line without a character (the
    # letters' names are read later, on the pages): "A" for each of them.
    answer="$(python3 -c '
import json, sys
s = json.loads(sys.argv[1])
count = int(s["missingCounts"][0]) + int(s["substitutedCounts"][0])
print(json.dumps({"font": 0, "type": ["A"] * count, "button": "Save"}))' "$line")"
    open_with "$answer"
    [[ "$(set_count)" -gt 0 ]] || fail "the fixture: no glyph set after typing A and Save"
    after="$(story_text)"
    [[ "$after" == *"cat cAt"* ]] || fail "the fixture then converts to \"$after\", not cat cAt"
  fi
else
  echo "the unmatched-fonts fixture could not be written: its checks are skipped"
fi

if [[ "$failures" -gt 0 ]]; then
  exit 1
fi
echo "glyph editor: all checks passed"
