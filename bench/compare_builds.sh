#!/usr/bin/env bash
# Converts every PDF of the shared corpus with two builds of ardix and
# compares the normalised listings of what they wrote (package entries and
# extracted images, dates and generated ids masked), so that a change made
# for speed or memory can be shown to leave every result as it was.
#
# Usage, from the repository root:
#   bash bench/compare_builds.sh OLD_ARDIX [NEW_ARDIX]   (NEW defaults to build/release/ardix)
# Prints one line per file that differs and exits 1 when any does.
set -euo pipefail
cd "$(dirname "$0")/.."
old="${1:?usage: compare_builds.sh OLD_ARDIX [NEW_ARDIX]}"
new="${2:-build/release/ardix}"
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/pdf"
if [ ! -d "$corpus" ]; then
  echo "no corpus at $corpus: nothing compared"
  exit 0
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Both builds convert in the same folder, so that the links the packages
# name are the same paths.
listing_of() {
  local binary="$1" pdf="$2" name
  name="$(basename "$pdf" .pdf)"
  rm -rf "$work/doc" && mkdir -p "$work/doc"
  cp "$pdf" "$work/doc/"
  timeout 300 "$binary" -convertToIDML "$work/doc/$name.pdf" >/dev/null 2>&1 || true
  rm -f "$work/doc/$name.pdf"
  python3 testing/conversion_checks/package_listing.py "$work/doc"
}

differing=0
compared=0
for pdf in "$corpus"/*.pdf; do
  compared=$((compared + 1))
  listing_of "$old" "$pdf" > "$work/old.txt"
  listing_of "$new" "$pdf" > "$work/new.txt"
  if ! cmp -s "$work/old.txt" "$work/new.txt"; then
    differing=$((differing + 1))
    echo "differs: $(basename "$pdf")"
    diff "$work/old.txt" "$work/new.txt" | sed 's/^/  /' | head -n 10
  fi
done
echo "$compared files compared, $differing differ"
[ "$differing" -eq 0 ]
