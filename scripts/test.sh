#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) and runs all tests. Before the
# build it checks that no hand-written dictionary loop is back, that the
# committed generated files are what the generators under tools/ make and
# that no model code is declared outside its header; after the configure
# step, that the libraries form no cycle; last, the include layering.
# CMAKE_BUILD_PARALLEL_LEVEL and ARDIX_TEST_JOBS limit the build and test
# jobs on a shared machine.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-dictionary-loops.sh
bash scripts/check-generated.sh
bash scripts/check-model-codes.sh
cmake --preset asan >/dev/null
bash scripts/check-library-cycles.sh
cmake --build --preset asan
ctest --preset asan -j "${ARDIX_TEST_JOBS:-$(nproc)}"
bash scripts/check-layers.sh
