#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) and runs all tests. Before the
# build it checks that no hand-written dictionary loop is back, that the
# committed generated files are what the generators under tools/ make and
# that no model code is declared outside its header; after the configure
# step, that the libraries form no cycle; last, the include layering and the
# classes over 60 member functions (listed, not yet failing).
# CMAKE_BUILD_PARALLEL_LEVEL and ARDIX_TEST_JOBS limit the build and test
# jobs on a shared machine. Each phase's time is printed as it ends, and
# all of them together at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

phases=()
phaseStart=$SECONDS
# phase NAME COMMAND...: runs COMMAND and records how long it took.
# A failing phase is timed too, then ends the run with its status.
phase() {
  local name="$1" status=0
  shift
  local start=$SECONDS
  "$@" || status=$?
  local took=$((SECONDS - start))
  phases+=("$(printf '%-10s %4d:%02d' "$name" $((took / 60)) $((took % 60)))")
  printf 'phase %s: %d:%02d\n' "$name" $((took / 60)) $((took % 60))
  return "$status"
}
# The summary is printed however the run ends, so a failing run shows where
# its time went too.
summary() {
  local status=$?
  local total=$((SECONDS - phaseStart))
  echo "--- time per phase"
  local line
  for line in "${phases[@]}"; do
    echo "$line"
  done
  printf '%-10s %4d:%02d\n' total $((total / 60)) $((total % 60))
  return "$status"
}
trap summary EXIT

# Each check's failure ends the phase: `set -e` does not reach inside a
# function that `phase` runs as the left side of `||`.
checks() {
  bash scripts/check-dictionary-loops.sh || return
  bash scripts/check-generated.sh || return
  bash scripts/check-model-codes.sh --self-test || return
  bash scripts/check-model-codes.sh || return
  bash scripts/check-format.sh
}
configure() {
  cmake --preset asan >/dev/null || return
  bash scripts/check-library-cycles.sh
}

phase install bash scripts/install-deps.sh
phase checks checks
phase configure configure
phase build cmake --build --preset asan
phase tests ctest --preset asan -j "${ARDIX_TEST_JOBS:-$(nproc)}"
phase layers bash scripts/check-layers.sh
phase classes bash scripts/check-class-size.sh
