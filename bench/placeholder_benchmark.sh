#!/usr/bin/env bash
# Missing-picture benchmark (not a test): converts the corpus's IDML packages
# whose linked pictures are missing (their placeholders are drawn, then
# written into "Lo-Res Previews" as JPEG files) with the optimised build,
# beside unzip -p of the same package in the same run, and prints seconds and
# peak memory of both, their ratio, and the previews' pixel sizes.
#
# Usage, from the repository root:
#   bash bench/placeholder_benchmark.sh [PACKAGE...]   (default: idmllib-example.idml)
#
# Needs the release build, unzip, GNU time (/usr/bin/time) and identify
# (ImageMagick) for the sizes. ARDIX_BINARY names another build of ardix;
# the conversion runs as the belvo edition, which opens IDML packages.
set -euo pipefail
cd "$(dirname "$0")/.."
corpus="${ARDIX_CORPUS_DIR:-../shared/corpus}/idml"
. bench/release-ardix.sh
ardix="$(release_ardix)"
[ "$#" -gt 0 ] || set -- "$corpus/idmllib-example.idml"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

. bench/measure.sh

printf "%-40s | %-7s %8s %9s | %8s %9s | %6s | %s\n" file ardix seconds "peak MiB" \
  "unzip s" "peak MiB" ratio previews
for package in "$@"; do
  name="$(basename "$package")"
  rm -rf "$work/in"
  mkdir -p "$work/in"
  cp "$package" "$work/in/$name"
  read -r seconds kb status < <(measure "$ardix" --edition belvo -convertToIDML "$work/in/$name")
  read -r u_seconds u_kb _ < <(measure unzip -p "$package")
  sizes="-"
  if command -v identify >/dev/null && [ -d "$work/in/${name%.idml}_idml/Lo-Res Previews" ]; then
    sizes="$(identify -format '%wx%h ' "$work/in/${name%.idml}_idml/Lo-Res Previews"/* 2>/dev/null || true)"
  fi
  outcome="ok"
  [ "$status" -eq 0 ] || outcome="failed"
  printf "%-40s | %-7s %8s %9d | %8s %9d | %6s | %s\n" "${name:0:40}" "$outcome" "$seconds" \
    "$((kb / 1024))" "$u_seconds" "$((u_kb / 1024))" \
    "$(awk -v a="$seconds" -v b="$u_seconds" 'BEGIN { if (b < 0.01) b = 0.01; printf "%.0f", a / b }')" \
    "$sizes"
done
