#!/usr/bin/env bash
# Per-run costs every small conversion pays (not a test). Prints, as medians
# of RUNS runs with pdftotext's in the same run:
#   - the fixed cost: the CPU milliseconds and page faults of `ardix
#     --version`, which starts the program and does no work, beside
#     `pdftotext -v`, with the shared libraries each loads at start and the
#     relocations the loader applies to them (most of a start's page faults);
#   - a one-page conversion's CPU milliseconds beside pdftotext's, and the
#     shares of it spent in the dynamic loader and in resolving the
#     document's fonts against the installed ones (fontconfig, the font
#     files' faces and their inspection), from perf's call graphs.
# Timings are never asserted: the machine may be shared, so compare the
# ratios, which both programs share the load of.
#
# Usage, from the repository root:
#   bash bench/fixed_cost_benchmark.sh [RUNS] [PDF]
#       (default 9 runs; PDF defaults to the corpus's one-page LibreOffice
#       document, whose text is set in an installed family)
#
# Needs the release build (bash scripts/run.sh builds it), perf, pdftotext
# and python3. ARDIX_BINARY names another build of ardix.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-9}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
pdf="${2:-$corpus/sample-files-libreoffice-writer-trivial.pdf}"
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$pdf" "$work/in.pdf"

# One run of CMD... under perf stat: "cpu-milliseconds page-faults".
counted() {
  perf stat -x, -e task-clock,page-faults -o "$work/stat" "$@" >/dev/null 2>&1 || true
  awk -F, '/task-clock/ { ms = $1 } /page-faults/ { faults = $1 } END { printf "%.1f %d\n", ms, faults }' \
    "$work/stat"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

convert() {
  rm -rf "$work"/in_idml*
  "$@" "$ardix" -convertToIDML "$work/in.pdf"
}

: >"$work/version"
: >"$work/pdftotext-version"
: >"$work/convert"
: >"$work/pdftotext"
for ((run = 0; run < runs; ++run)); do
  counted "$ardix" --version >>"$work/version"
  counted pdftotext -v >>"$work/pdftotext-version"
  rm -rf "$work"/in_idml*
  counted "$ardix" -convertToIDML "$work/in.pdf" >>"$work/convert"
  counted pdftotext -raw -enc UTF-8 "$work/in.pdf" "$work/out.txt" >>"$work/pdftotext"
done
column() { awk -v c="$2" '{ print $c }' "$work/$1" | median; }

# The shares of the samples whose call chain passes through the loader's
# start or the font resolution, over all runs' samples.
: >"$work/stacks"
for ((run = 0; run < runs; ++run)); do
  convert perf record -q -e cpu-clock -F 10000 --call-graph dwarf,16384 -o "$work/perf.data" \
    >/dev/null 2>&1 || true
  perf script -i "$work/perf.data" 2>/dev/null >>"$work/stacks" || true
done
read -r loader fonts < <(python3 - "$work/stacks" <<'EOF'
import sys
total = loader = fonts = 0
stack = []
def count():
    global total, loader, fonts
    if not stack:
        return
    total += 1
    if any(frame.startswith('_dl_start') for frame in stack):
        loader += 1
    if any(frame.startswith('VKResolveDocumentFonts') for frame in stack):
        fonts += 1
for line in open(sys.argv[1], errors='replace'):
    if not line.strip():
        count()
        stack = []
    elif line[0] in ' \t':
        parts = line.split(None, 1)
        if len(parts) == 2:
            stack.append(parts[1].strip())
count()
print(f"{100 * loader / max(total, 1):.1f} {100 * fonts / max(total, 1):.1f}")
EOF
)

# "libraries relocations" the dynamic loader reports for one start of CMD...
loaded() {
  local libraries relocations
  libraries="$(ldd "$1" | grep -c '=>')"
  relocations="$(LD_DEBUG=statistics "$@" 2>&1 >/dev/null |
    awk '/final number of relocations:/ || /number of relative relocations:/ { r += $NF }
      END { print r + 0 }')"
  echo "$libraries $relocations"
}
read -r ardix_libraries ardix_relocations < <(loaded "$ardix" --version)
read -r tool_libraries tool_relocations < <(loaded "$(command -v pdftotext)" -v)

version_ms="$(column version 1)"
version_faults="$(column version 2)"
convert_ms="$(column convert 1)"
awk -v vm="$version_ms" -v vf="$version_faults" -v pm="$(column pdftotext-version 1)" \
  -v pf="$(column pdftotext-version 2)" -v cm="$convert_ms" -v cf="$(column convert 2)" \
  -v tm="$(column pdftotext 1)" -v tf="$(column pdftotext 2)" -v loader="$loader" -v fonts="$fonts" \
  -v runs="$runs" -v name="$(basename "$pdf")" -v al="$ardix_libraries" -v ar="$ardix_relocations" \
  -v tl="$tool_libraries" -v tr="$tool_relocations" 'BEGIN {
  printf "medians of %d runs, CPU milliseconds (page faults)\n", runs
  printf "fixed cost: ardix --version %.1f ms (%d), pdftotext -v %.1f ms (%d), ratio %.1f\n",
    vm, vf, pm, pf, (pm > 0) ? vm / pm : 0
  printf "  loaded at start: ardix %d libraries, %d relocations; pdftotext %d libraries, %d relocations\n",
    al, ar, tl, tr
  printf "%s: ardix %.1f ms (%d), pdftotext %.1f ms (%d), ratio %.1f\n", name, cm, cf, tm, tf,
    (tm > 0) ? cm / tm : 0
  printf "  dynamic loader %.1f %% (%.1f ms), font resolution %.1f %% (%.1f ms)\n", loader,
    cm * loader / 100, fonts, cm * fonts / 100 }'
