#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer,
# UndefinedBehaviorSanitizer) and runs each named target for SECONDS on one
# core, one after another, seeded from the shared sample documents.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
# SECONDS defaults to 600; the targets default to the PDF reader's and the
# conversion's (ardix_fuzz_pdf_open, ardix_fuzz_page_content,
# ardix_fuzz_idml_conversion). Each target keeps its growing corpus in
# build/fuzz/corpus/<target>/ and writes crashing, leaking or slow inputs to
# build/fuzz/findings/<target>/; its log is build/fuzz/logs/<target>.log and
# the last lines of each log (executions, coverage) are printed at the end.
# Environment: FUZZ_JOBS (default 3) for the build, FUZZ_SEED_KB (default
# 300) for the largest seed, FUZZ_OPTIONS for more libFuzzer options (they
# come last and win, e.g. FUZZ_OPTIONS=-timeout=60), FUZZ_PRESET (default
# fuzz; fuzz-release builds with NDEBUG, as release builds are, and keeps
# everything under build/fuzz-release/) and FUZZ_PARALLEL (default 1) for
# the number of targets run at once.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(ardix_fuzz_pdf_open ardix_fuzz_page_content ardix_fuzz_idml_conversion)
fi
shared="$(cd .. && pwd)/shared/corpus"

preset="${FUZZ_PRESET:-fuzz}"
out="build/$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j "${FUZZ_JOBS:-3}" --target "${targets[@]}"

# The seeds of each target: links to the shared files of the kind it reads,
# up to FUZZ_SEED_KB each (larger ones make every mutation slow).
seed_folder() {
  local kinds
  case "$1" in
    ardix_fuzz_image_decoder) kinds="png jpeg gif tiff bmp" ;;
    ardix_fuzz_filter_chain) kinds="" ;;
    ardix_fuzz_ole) kinds="pub" ;;
    ardix_fuzz_publisher_open) kinds="pub" ;;
    ardix_fuzz_indd_read) kinds="indd" ;;
    ardix_fuzz_quark_open) kinds="qxp" ;;
    ardix_fuzz_quark_picture) kinds="" ;;
    ardix_fuzz_photoshop_read) kinds="psd" ;;
    ardix_fuzz_idml_part) kinds="" ;;
    ardix_fuzz_illustrator_text) kinds="eps" ;;
    ardix_fuzz_affinity_read) kinds="" ;;
    *) kinds="pdf" ;;
  esac
  local folder="$out/seeds/$1"
  rm -rf "$folder"
  mkdir -p "$folder"
  # The IDML part target: each part of the sample packages, behind the byte
  # that selects its reader (the order of kIDMLFuzzParts).
  if [ "$1" = ardix_fuzz_idml_part ] && [ -d "$shared/idml" ] && command -v unzip >/dev/null; then
    local parts=(mimetype designmap.xml Resources/Fonts.xml Resources/Graphic.xml Resources/Preferences.xml
      Resources/Styles.xml XML/Tags.xml XML/BackingStory.xml META-INF/metadata.xml)
    local package index
    for package in "$shared"/idml/*.idml; do
      for index in "${!parts[@]}"; do
        { printf "\\$(printf '%03o' "$index")"; unzip -p "$package" "${parts[$index]}"; } \
          > "$folder/$(basename "$package" .idml)-$index"
      done
      { printf '\014'; unzip -p "$package" 'Resources/Styles.xml'; } > "$folder/$(basename "$package" .idml)-12"
      { printf '\012'; unzip -p "$package" 'Spreads/*' | head -c 300000; } > "$folder/$(basename "$package" .idml)-10"
    done
  fi
  # The QuarkXPress picture target: each sample project behind the bytes
  # that choose the format version (both) and the opcode stream's length
  # (the rest of the file).
  if [ "$1" = ardix_fuzz_quark_picture ] && [ -d "$shared/qxp" ]; then
    python3 - "$folder" "$shared"/qxp/* <<'PYTHON'
import pathlib, struct, sys
for project in map(pathlib.Path, sys.argv[2:]):
    data = project.read_bytes()
    for version in (0, 1):
        seed = bytes([version]) + struct.pack("<I", len(data)) + data
        (pathlib.Path(sys.argv[1]) / f"{project.name}-{version}").write_bytes(seed)
PYTHON
  fi
  # The Affinity target: a small document and the Designer samples with
  # their bodies wrapped again as this reader expects them.
  if [ "$1" = ardix_fuzz_affinity_read ]; then
    python3 fuzz/make-affinity-seeds.py "$folder" "$shared"
  fi
  for kind in $kinds; do
    [ -d "$shared/$kind" ] || continue
    find "$shared/$kind" -type f -size -"${FUZZ_SEED_KB:-300}"k -exec ln -sf {} "$folder/" \;
  done
  # The PDFs with annotations, outlines and forms (fuzz/annotated-seeds.txt)
  # seed the PDF targets whatever their size.
  if [ "$kinds" = pdf ]; then
    local name
    while read -r name; do
      [ -f "$shared/pdf/$name" ] && ln -sf "$shared/pdf/$name" "$folder/"
    done < fuzz/annotated-seeds.txt
  fi
  echo "$folder"
}

# fontconfig keeps a cache for the whole process, which the leak check at
# exit would report: the tests' suppressions apply here too.
export LSAN_OPTIONS="suppressions=$PWD/testing/lsan-fontconfig.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

mkdir -p "$out/logs"
# run_target TARGET: one target's run, its log in $out/logs/TARGET.log.
run_target() {
  local target="$1"
  local corpus="$out/corpus/$target"
  local findings="$out/findings/$target"
  mkdir -p "$corpus" "$findings"
  local seeds
  seeds="$(seed_folder "$target")"
  echo "== $target: ${seconds} s"
  # Inputs up to the largest seed; 2 GB of memory and 30 s per input at most
  # (slower inputs are findings).
  # shellcheck disable=SC2086
  "$out/fuzz/$target" "$corpus" "$seeds" \
    -max_total_time="$seconds" -max_len="$((${FUZZ_SEED_KB:-300} * 1000))" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$findings/" ${FUZZ_OPTIONS:-} \
    >"$out/logs/$target.log" 2>&1 || echo "$target stopped with a finding (see $findings/)"
}
running=0
for target in "${targets[@]}"; do
  if ((running >= ${FUZZ_PARALLEL:-1})); then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" &
  running=$((running + 1))
done
wait

for target in "${targets[@]}"; do
  echo "== $target"
  grep -E '^(#[0-9]+.*(DONE|pulse|NEW|REDUCE)|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$out/logs/$target.log" | tail -3 || true
  ls "$out/findings/$target"
done
