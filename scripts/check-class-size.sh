#!/usr/bin/env bash
# Lists every class or struct of the sources (tests and generated files
# left out) that declares more than 60 member functions in its body, and
# fails when there is one; with --report it lists them and passes. The
# counting is scripts/check-class-size.py's (universal-ctags reads the
# files); --list prints every class's count.
#
# Usage: scripts/check-class-size.sh [--report] [--list] [--limit N] [ROOT]
set -euo pipefail
exec python3 "$(dirname "$0")/check-class-size.py" "$@"
