#!/usr/bin/env bash
# Batch benchmark (not a test): the corpus's readable PDFs (those a
# conversion finishes) converted as one folder by one process, which
# converts several files at once, against GNU parallel running one
# `ardix -convertToIDML` per file, one per core, over the same files: RUNS
# times each, in turn. Prints the medians of both wall and CPU times and
# their ratios, and whether the two wrote the same packages (each file's
# normalised listing, testing/conversion_checks/package_listing.py).
#
# Usage, from the repository root:
#   bash bench/batch_benchmark.sh [RUNS]      (default 3)
#
# Needs the release build, GNU parallel and python3. ARDIX_BINARY names
# another build of ardix; ARDIX_CONVERSION_JOBS is passed on.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
command -v parallel >/dev/null || { echo "batch benchmark: GNU parallel is missing, skipped"; exit 0; }
. bench/release-ardix.sh
ardix="$(release_ardix)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
. bench/peer.sh
cores="$(nproc)"

# The readable ones: a conversion of each finishes.
mkdir -p "$work/probe" "$work/files"
for pdf in "$corpus"/*.pdf; do
  cp "$pdf" "$work/probe/"
  if timeout 300 "$ardix" -convertToIDML "$work/probe/$(basename "$pdf")" >/dev/null 2>&1; then
    cp "$pdf" "$work/files/"
  fi
  rm -rf "$work/probe"/*
done
count="$(ls "$work/files" | wc -l)"

fresh() {
  rm -rf "$work/$1" && mkdir -p "$work/$1" && cp "$work/files"/*.pdf "$work/$1/"
}
one_process() { "$ardix" -convertToIDML "$1"; }
per_file() { ls "$1"/*.pdf | parallel -j "$cores" "$ardix" -convertToIDML {}; }
export -f one_process per_file
export ardix cores

: >"$work/folder.times"
: >"$work/parallel.times"
for ((run = 0; run < runs; ++run)); do
  fresh folder
  timed bash -c 'one_process "$1"' batch "$work/folder" >>"$work/folder.times"
  fresh parallel
  timed bash -c 'per_file "$1"' batch "$work/parallel" >>"$work/parallel.times"
done
f_cpu="$(awk '{ print $1 }' "$work/folder.times" | median)"
f_wall="$(awk '{ print $2 }' "$work/folder.times" | median)"
p_cpu="$(awk '{ print $1 }' "$work/parallel.times" | median)"
p_wall="$(awk '{ print $2 }' "$work/parallel.times" | median)"
same="$(python3 - "$work/folder" "$work/parallel" <<'PY'
import sys
sys.path.insert(0, "testing/conversion_checks")
from package_listing import listing
a, b = sys.argv[1], sys.argv[2]
print("yes" if listing(a, a.encode()) == listing(b, b.encode()) else "no")
PY
)"
printf "%d readable PDFs, %d cores, medians of %d runs\n" "$count" "$cores" "$runs"
printf "one process, one folder: wall %s s, CPU %s s\n" "$f_wall" "$f_cpu"
printf "GNU parallel, a process per file: wall %s s, CPU %s s\n" "$p_wall" "$p_cpu"
printf "wall ratio %s, CPU ratio %s, same packages: %s\n" "$(ratio_of "$f_wall" "$p_wall")" \
  "$(ratio_of "$f_cpu" "$p_cpu")" "$same"
