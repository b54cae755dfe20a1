#!/usr/bin/env bash
# Fails when a hand-written dictionary walk (a token loop that counts its own
# "<<" nesting) appears outside the walker: dictionary readers use
# VKPDFWalkDictionary or VKPDFWalkTokens instead.
# With --self-test: checks that a planted copy of such a loop is found.
set -euo pipefail
cd "$(dirname "$0")/.."
walker=engine/pdf/file/syntax/VKPDFWalkDictionary.h

# Prints file:line of every "<<" test whose branch (on the same line or the
# next) raises a nesting count: "++depth", "depth++", "level += 1" and the like.
scan() {
  find "$@" \( -name '*.cpp' -o -name '*.h' \) ! -name '*_test.cpp' | grep -vxF "$walker" | sort |
    xargs -r awk '
      FNR == 1 { opened = 0 }
      {
        raises = $0 ~ /\+\+[ \t]*[A-Za-z_]*([Dd]epth|[Ll]evel|[Nn]est)/ ||
                 $0 ~ /([Dd]epth|[Ll]evel|[Nn]est)[A-Za-z_]*[ \t]*(\+\+|\+=)/
        if ($0 ~ /"<<"/ && raises) { print FILENAME ":" FNR ": " $0; opened = 0; next }
        if (opened && raises) print FILENAME ":" openedAt ": " openedLine
        opened = $0 ~ /"<<"/
        openedAt = FNR
        openedLine = $0
      }'
}

if [[ "${1:-}" == "--self-test" ]]; then
  planted=$(mktemp -d)
  trap 'rm -rf "$planted"' EXIT
  cat >"$planted/planted.cpp" <<'CPP'
void readPlanted(VKPDFContext *context) {
  int32_t depth = 0;
  while (VKPDFAtEnd(context) == 0) {
    VKPDFNextToken(context);
    if (VKPDFTokenIsEmpty(context)) continue;
    if (VKPDFTokenIs(context, "<<")) {
      ++depth;
    } else if (VKPDFTokenIs(context, ">>")) {
      if (--depth <= 0) return;
    }
  }
}
void readOneLine(VKPDFContext *context, int32_t level) {
  if (VKPDFTokenIs(context, "<<")) level++;
}
CPP
  count=$(scan "$planted" | wc -l)
  if [[ "$count" -ne 2 ]]; then
    echo "The check found $count of the 2 planted dictionary loops" >&2
    exit 1
  fi
  exit 0
fi

found=$(scan engine)
if [[ -n "$found" ]]; then
  echo "Hand-written dictionary loops outside $walker (use VKPDFWalkTokens):" >&2
  echo "$found" >&2
  exit 1
fi
