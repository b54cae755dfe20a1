#!/usr/bin/env bash
# Installs what is missing, builds the optimised program and runs it.
# Without arguments it converts the project's sample PDF to IDML in
# build/sample/ and prints where the package is; with arguments it runs
# ardix with them (for example: -convertToIDML FILE_OR_FOLDER...).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ "$#" -eq 0 ]; then
  rm -rf build/sample
  mkdir -p build/sample
  cp samples/sample.pdf build/sample/sample.pdf
  exec ./build/release/ardix -convertToIDML build/sample/sample.pdf
fi
exec ./build/release/ardix "$@"
