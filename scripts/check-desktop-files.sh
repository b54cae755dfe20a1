#!/usr/bin/env bash
# Checks the desktop entries: each edition's file passes desktop-file-validate,
# and after installing them into a fresh prefix the desktop database names
# each edition for its own URL scheme and the PDF editions (ardix, dorlen,
# evrith) for PDF files. Skips when the desktop tools are missing.
#
# Usage: scripts/check-desktop-files.sh BUILD_FOLDER
set -euo pipefail

build="${1:?usage: check-desktop-files.sh BUILD_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkRequire desktop-file-validate update-desktop-database gio
checkWork

editions="ardix belvo cantry dorlen evrith"
for edition in $editions; do
  desktop-file-validate "$root/data/applications/$edition.desktop" || fail "$edition.desktop is not valid"
done

cmake --install "$build" --prefix "$work/prefix" --component desktop >/dev/null
update-desktop-database "$work/prefix/share/applications"
# Only the installed entries count: no user or system folders. The desktop
# lists an entry only when its program is on the path: the build's.
export PATH="$(cd "$build" && pwd):$PATH"
export XDG_DATA_DIRS="$work/prefix/share" XDG_DATA_HOME="$work/data" \
  XDG_CONFIG_HOME="$work/config" XDG_CONFIG_DIRS="$work/etc"

# The entries gio lists as registered for a type, as "name.desktop" lines.
registered() { gio mime "$1" | sed -n '/Registered applications:/,/Recommended applications:/p' | grep -o '[a-z]*\.desktop' | sort -u; }

for edition in $editions; do
  got="$(registered "x-scheme-handler/$edition" | tr '\n' ' ')"
  [[ "$got" == "$edition.desktop " ]] || fail "x-scheme-handler/$edition: got '$got'"
done
got="$(registered application/pdf | tr '\n' ' ')"
[[ "$got" == "ardix.desktop dorlen.desktop evrith.desktop " ]] || fail "application/pdf: got '$got'"

if ((failures > 0)); then
  exit 1
fi
echo "desktop entries: ok"
