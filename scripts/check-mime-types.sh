#!/usr/bin/env bash
# Checks the MIME types the install step adds: after installing into a fresh
# prefix and building its MIME database, gio names the package's types for
# sample IDML, InDesign and QuarkXPress files (an IDML package also by its
# content alone), and every type of the package is named by an edition's
# desktop entry. Skips when the desktop tools or the samples are missing.
#
# Usage: scripts/check-mime-types.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="${1:?usage: check-mime-types.sh BUILD_FOLDER [CORPUS_FOLDER]}"
root="$(cd "$(dirname "$0")/.." && pwd)"
corpus="${2:-$root/../shared/corpus}"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
checkRequire update-mime-database gio xmllint
if [[ ! -d "$corpus" ]]; then
  echo "no sample documents at $corpus: skipped"
  exit 77
fi
checkWork

# The prefix first, then the system's database for everything else; no
# user folders.
export XDG_DATA_DIRS="$work/prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
cmake --install "$build" --prefix "$work/prefix" --component desktop >/dev/null
update-mime-database "$work/prefix/share/mime"

content_type() { gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'; }

check() {
  local file="$1" expected="$2"
  if [[ ! -f "$file" ]]; then
    echo "missing sample $file: not checked"
    return
  fi
  local got
  got="$(content_type "$file")"
  [[ "$got" == "$expected" ]] || fail "$file: got '$got', expected '$expected'"
}

check "$corpus/idml/simpleidml-4-pages.idml" application/vnd.adobe.indesign-idml-package
check "$corpus/indd/simpleidml-4-pages.indd" application/x-indesign
check "$corpus/qxp/qxp33mac-pages.qxd" application/vnd.quark.quarkxpress
if [[ -f "$corpus/idml/simpleidml-4-pages.idml" ]]; then
  cp "$corpus/idml/simpleidml-4-pages.idml" "$work/package-without-extension"
  check "$work/package-without-extension" application/vnd.adobe.indesign-idml-package
fi

# Every type of the package is one an edition opens.
named="$(sed -n 's/^MimeType=//p' "$root"/data/applications/*.desktop | tr ';' '\n' | sort -u)"
while read -r type; do
  grep -qxF "$type" <<<"$named" || fail "no edition's desktop entry names $type"
done < <(xmllint --xpath '//*[local-name()="mime-type"]/@type' "$root/data/mime/ardix.xml" |
  grep -o '"[^"]*"' | tr -d '"')

if ((failures > 0)); then
  exit 1
fi
echo "MIME types: ok"
