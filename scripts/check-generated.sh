#!/usr/bin/env bash
# Fails when a committed generated file differs from what the generators under
# tools/ make from the committed data, and names those files. It runs
# scripts/regenerate.sh on a copy of the tree as it is (uncommitted edits
# included), so that it neither needs a clean tree nor changes the one it
# checks.
#   scripts/check-generated.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
copy=$(mktemp -d "${TMPDIR:-/tmp}/ardix-check-generated.XXXXXX")
trap 'rm -rf "$copy"' EXIT
# The copy sits beside a link to ../shared, as the repository does.
mkdir "$copy/repo"
git ls-files -z --cached --others --exclude-standard \
  | tar --null --no-recursion --ignore-failed-read -T - -cf - 2>/dev/null \
  | tar -xf - -C "$copy/repo"
if [ -d "$root/../shared" ]; then
  ln -s "$(cd "$root/../shared" && pwd)" "$copy/shared"
fi
cd "$copy/repo"
git init -q
git add -A
git -c user.name=check -c user.email=check@localhost commit -q --no-verify -m tree
bash scripts/regenerate.sh 2>/dev/null
changes=$(git status --porcelain --untracked-files=all)
if [ -n "$changes" ]; then
  echo "check-generated: these files differ from what the generators make" \
    "(run scripts/regenerate.sh and commit the result):" >&2
  echo "$changes" >&2
  exit 1
fi
echo "check-generated: every committed generated file is what its generator makes"
