#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checking on) and runs all tests, then
# checks the include layering.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/check-dictionary-loops.sh
cmake --preset asan >/dev/null
bash scripts/check-library-cycles.sh
cmake --build --preset asan
ctest --preset asan -j "$(nproc)"
bash scripts/check-layers.sh
