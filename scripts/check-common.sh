# shellcheck shell=bash
# Shared set-up of the check scripts that run the programs on their own
# (the window tests add scripts/gui-session.sh on top). Sourced, not run.

# checkRequire TOOL...: exits 77 (skipped) when a tool is missing.
checkRequire() {
  local tool
  for tool; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is missing: skipped"
      exit 77
    fi
  done
}

# checkSamples FILE...: exits 77 (skipped) when a sample file is missing.
checkSamples() {
  local file
  for file; do
    if [[ ! -f "$file" ]]; then
      echo "$file is missing: skipped"
      exit 77
    fi
  done
}

# checkWork: a fresh folder in $work, removed on exit.
checkWork() {
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
}

# checkHeadlessHome ROOT: the programs run with a fresh home in $work, its
# own XDG folders, the UI log in $work/ui.log, no display and no session
# bus; leak reports leave out fontconfig's caches (ROOT: the repository).
checkHeadlessHome() {
  mkdir -p "$work/home"
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_DATA_HOME="$work/data" ARDIX_UI_LOG="$work/ui.log"
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$1/testing/lsan-fontconfig.supp}"
  unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
}

# fail MESSAGE: reports a failed check; failures counts them.
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
