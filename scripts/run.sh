#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
./build/release/ardix "$@"
