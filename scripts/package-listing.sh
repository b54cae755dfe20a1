#!/usr/bin/env bash
# Converts every PDF of the shared corpus with a built ardix and prints a
# normalised listing of what it wrote: for each document, every entry of the
# package and every extracted image file, with a digest of its bytes. Dates
# and the work folder (TMPDIR) are masked so that two runs of the same code
# give the same listing; compare the listings of two builds with diff.
#   scripts/package-listing.sh [ARDIX] > listing.txt
set -euo pipefail
cd "$(dirname "$0")/.."
ardix=${1:-build/release/ardix}
corpus=../shared/corpus/pdf
if [ ! -d "$corpus" ]; then
  echo "package-listing: $corpus is absent, nothing to list" >&2
  exit 0
fi
# A fixed work folder: the packages name their linked images by path.
work=${TMPDIR:-/tmp}/ardix-package-listing
rm -rf "$work"
mkdir -p "$work"
mask="s|$work|WORK|g;"'s/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(Z|[+-][0-9]{2}:?[0-9]{2})?/DATE/g'
for pdf in "$corpus"/*.pdf; do
  name=$(basename "$pdf" .pdf)
  mkdir -p "$work/$name"
  cp "$pdf" "$work/$name/"
  "$ardix" -convertToIDML "$work/$name/$name.pdf" >/dev/null 2>&1 || true
  echo "== $name"
  find "$work/$name" -type f ! -name "$name.pdf" | LC_ALL=C sort | while read -r f; do
    rel=${f#"$work/$name/"}
    case "$f" in
      *.idml)
        unzip -Z1 "$f" | while read -r entry; do
          printf '%s:%s %s\n' "$rel" "$entry" \
            "$(unzip -p "$f" "$entry" | sed -E "$mask" | sha256sum | cut -c1-16)"
        done ;;
      *) printf '%s %s\n' "$rel" "$(sha256sum < "$f" | cut -c1-16)" ;;
    esac
  done
done
