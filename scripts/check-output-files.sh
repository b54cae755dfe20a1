#!/usr/bin/env bash
# Checks what conversions write and print: a source whose items share an id
# converts with ids of their own; URL exports never replace the user's
# files or links (a downloaded file named by its sender included) but write
# beside them and report the file written; two conversions into one folder
# both finish whole; text exports make their folder;
# control characters of URLs and file names reach the terminal escaped.
#
# Usage: scripts/check-output-files.sh BUILD_FOLDER CORPUS_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-output-files.sh BUILD_FOLDER CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-output-files.sh BUILD_FOLDER CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
pdf="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
idml="$corpus/idml/idml-to-pdf-textframe.idml"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkSamples "$pdf" "$idml"
checkRequire python3 unzip
checkWork
checkHeadlessHome "$root"
docs="$HOME/docs"
mkdir -p "$docs"
cp "$pdf" "$docs/Flyer.pdf"
chmod u+w "$docs/Flyer.pdf"
# run NAME ARGUMENTS...: ardix with the arguments; the status in $status,
# standard output in $work/NAME.out, standard error in $work/NAME.err.
run() {
  local name="$1"
  shift
  status=0
  "$build/ardix" "$@" >"$work/$name.out" 2>"$work/$name.err" || status=$?
}
encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

# Two text frames with one Self: the package gives the second its own.
python3 - "$idml" "$work/Twice.idml" <<'PYTHON'
import re, sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as source, zipfile.ZipFile(sys.argv[2], "w") as target:
    changed = False
    for info in source.infolist():
        data = source.read(info)
        if not changed and info.filename.startswith("Spreads/"):
            text = data.decode("utf-8")
            frames = re.findall(r'<TextFrame Self="([^"]*)"', text)
            if len(frames) >= 2:
                text = text.replace(f'<TextFrame Self="{frames[1]}"', f'<TextFrame Self="{frames[0]}"', 1)
                data, changed = text.encode("utf-8"), True
        kind = zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED
        target.writestr(info, data, compress_type=kind)
    assert changed, "no spread with two text frames"
PYTHON
status=0
"$build/belvo" -convertToIDML "$work/Twice.idml" >"$work/twice.out" 2>&1 || status=$?
[[ "$status" == 0 ]] || fail "a package whose text frames share a Self exited $status: $(tail -5 "$work/twice.out")"
python3 - "$work/Twice_idml/Twice.idml" <<'PYTHON' || fail "the package's Self values are not unique"
import collections, re, sys, zipfile
selves = collections.Counter()
with zipfile.ZipFile(sys.argv[1]) as package:
    for name in package.namelist():
        if name.endswith(".xml"):
            text = package.read(name).decode("utf-8")
            text = re.sub(r"<XML(Element|Attribute)\b[^>]*>", "", text)
            selves.update(re.findall(r'<\w+ [^>]*?\bSelf="([^"]*)"', text))
twice = [self for self, count in selves.items() if count > 1]
assert not twice, twice
frames = re.findall(r'<TextFrame Self="([^"]*)"', "".join(
    zipfile.ZipFile(sys.argv[1]).read(n).decode() for n in zipfile.ZipFile(sys.argv[1]).namelist()
    if n.startswith("Spreads/")))
assert len(frames) >= 2 and len(set(frames)) == len(frames), frames
PYTHON

# Control characters of a URL and of a file name are printed escaped.
hostile=$'\e]0;TITLE\a\e[2J'
run escape --headless "ardix://export/?filepath=$docs/Flyer.pdf&format=idml&destinationPath=$(encode "$hostile")"
[[ "$status" == 1 ]] || fail "a destination with control characters exited $status"
grep -qF 'URL refused: destinationPath' "$work/escape.err" || fail "no refusal: $(cat -v "$work/escape.err")"
grep -qF '\x1B]0;TITLE\x07\x1B[2J' "$work/escape.err" || fail "the refusal does not show the escapes: $(cat -v "$work/escape.err")"
cp "$pdf" "$docs/${hostile}Named.pdf"
run named -convertToIDML "$docs/${hostile}Named.pdf"
[[ "$status" == 0 ]] || fail "a file name with control characters exited $status: $(cat -v "$work/named.err")"
for file in escape.err escape.out named.out named.err; do
  if LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$work/$file"; then
    fail "$file holds a control character: $(cat -v "$work/$file")"
  fi
done

# written: the last file the UI log reports as written.
written() { grep -o '"written":"[^"]*"' "$ARDIX_UI_LOG" | tail -1 | cut -d'"' -f4; }

# A downloaded file named by its sender does not replace the user's file of
# that name.
mkdir -p "$HOME/Documents" "$work/served"
printf 'my own thesis\n' >"$HOME/Documents/thesis.pdf"
cp "$pdf" "$work/served/sent.pdf"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/served" 0 >"$work/files.out" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -rf "$work"' EXIT
until grep -q 'port [0-9]' "$work/files.out"; do sleep 0.2; done
port="$(grep -o 'port [0-9]*' "$work/files.out" | head -1 | cut -d' ' -f2)"
run thesis --headless "ardix://downloadandexport/?downloadurl=$(encode "http://127.0.0.1:$port/sent.pdf")&thirdpartyapp=indesign&format=pdf&designid=thesis&destinationPath=$(encode "~/Documents")"
[[ "$status" == 0 ]] || fail "the download exited $status: $(cat "$work/thesis.err")"
[[ "$(cat "$HOME/Documents/thesis.pdf")" == "my own thesis" ]] || fail "the user's thesis.pdf was replaced"
[[ "$(written)" == "$HOME/Documents/thesis_1.pdf" ]] || fail "the report names $(written), not thesis_1.pdf"
[[ "$(head -c 5 "$HOME/Documents/thesis_1.pdf")" == "%PDF-" ]] || fail "thesis_1.pdf is no PDF"

# A failed download says why on the terminal.
run missing --headless "ardix://downloadandexport/?downloadurl=$(encode "http://127.0.0.1:$port/missing.pdf")&thirdpartyapp=indesign&format=pdf&designid=missing"
[[ "$status" == 1 ]] && grep -q "Download failed: http://127.0.0.1:$port/missing.pdf: " "$work/missing.err" ||
  fail "a failed download exited $status and printed: $(cat "$work/missing.err")"

# Page images beside a file and a symbolic link of their names.
cp "$pdf" "$docs/holiday.pdf"
mkdir -p "$HOME/Pictures"
printf 'my own picture\n' >"$HOME/Pictures/holiday_pg1.png"
ln -s "$HOME/Pictures/elsewhere.png" "$HOME/Pictures/holiday_pg1_1.png"
run holiday --headless "ardix://export/?filepath=$docs/holiday.pdf&format=png&destinationPath=$(encode "~/Pictures")"
[[ "$status" == 0 ]] || fail "the PNG export exited $status: $(cat "$work/holiday.err")"
[[ "$(cat "$HOME/Pictures/holiday_pg1.png")" == "my own picture" ]] || fail "the user's holiday_pg1.png was replaced"
[[ -L "$HOME/Pictures/holiday_pg1_1.png" && ! -e "$HOME/Pictures/elsewhere.png" ]] ||
  fail "a symbolic link that leads nowhere was replaced or followed"
[[ "$(written)" == "$HOME/Pictures/holiday_pg1_2.png" ]] || fail "the report names $(written), not holiday_pg1_2.png"
[[ "$(head -c 4 "$HOME/Pictures/holiday_pg1_2.png" | od -An -c | tr -d ' ')" == "211PNG" ]] ||
  fail "holiday_pg1_2.png is no PNG"

# A symbolic link of the page's name stays a link, its file untouched.
mkdir -p "$HOME/Links"
printf 'linked picture\n' >"$HOME/Pictures/linked.png"
ln -s "$HOME/Pictures/linked.png" "$HOME/Links/holiday_pg1.png"
run link --headless "ardix://export/?filepath=$docs/holiday.pdf&format=png&destinationPath=$(encode "~/Links")"
[[ "$status" == 0 ]] || fail "the PNG export beside a link exited $status: $(cat "$work/link.err")"
[[ -L "$HOME/Links/holiday_pg1.png" && "$(cat "$HOME/Pictures/linked.png")" == "linked picture" ]] ||
  fail "the user's symbolic link or its file was replaced"
[[ "$(written)" == "$HOME/Links/holiday_pg1_1.png" ]] || fail "the report names $(written), not holiday_pg1_1.png"

# Text exports make their destination folder, as image exports do.
for format in txt html rtf json; do
  run "text-$format" --headless "ardix://export/?filepath=$docs/Flyer.pdf&format=$format&destinationPath=$(encode "~/new-$format/inner")"
  [[ "$status" == 0 ]] || fail "the $format export into a new folder exited $status: $(cat "$work/text-$format.err")"
  [[ -s "$HOME/new-$format/inner/Flyer.$format" ]] || fail "no Flyer.$format in the new folder"
done
# Two conversions into one folder: the second waits for the first, and each
# leaves a whole package whose pictures are all there.
long="$corpus/pdf/pdfplumber-chelsea_pdta.pdf"
if [[ -f "$long" ]]; then
  cp "$long" "$docs/Long.pdf"
  "$build/ardix" -convertToIDML "$docs/Long.pdf" >"$work/first.out" 2>&1 &
  first=$!
  until [[ -d "$docs/Long_idml" ]] || ! kill -0 "$first" 2>/dev/null; do sleep 0.05; done
  run second --headless "ardix://export/?filepath=$docs/Long.pdf&format=idml&destinationPath=$(encode "$docs/Long_idml")"
  firstStatus=0
  wait "$first" || firstStatus=$?
  [[ "$firstStatus" == 0 && "$status" == 0 ]] ||
    fail "two conversions into one folder exited $firstStatus and $status: $(tail -3 "$work/first.out") $(cat "$work/second.err")"
  for package in "$docs/Long_idml/Long.idml" "$docs/Long_idml/Long_1.idml"; do
    python3 - "$package" <<'PYTHON' || fail "$package is not a whole package with its pictures"
import os, re, sys, urllib.parse, zipfile
with zipfile.ZipFile(sys.argv[1]) as package:
    assert package.testzip() is None
    text = "".join(package.read(name).decode("utf-8", "replace") for name in package.namelist()
                   if name.startswith("Spreads/"))
links = re.findall(r'LinkResourceURI="file:([^"]*)"', text)
assert links, "no picture links"
for link in links:
    path = urllib.parse.unquote(link)
    assert os.path.isfile(path), path
PYTHON
  done
  [[ "$(find "$docs/Long_idml" -maxdepth 1 -name '*.idml' | wc -l)" == 2 ]] ||
    fail "the folder holds: $(ls "$docs/Long_idml")"
fi
ls -A "$HOME/Documents" "$HOME/Pictures" | LC_ALL=C grep -q '\.part\|partial' && fail "a temporary file was left"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "output files: all checks passed"
