#!/usr/bin/env bash
# Shared by the benchmarks: release_ardix prints the full path of the
# optimised ardix they time, $ARDIX_BINARY when set, else the release
# build's, which is built first when it is missing. Sourced.
release_ardix() {
  local ardix="${ARDIX_BINARY:-build/release/ardix}"
  if [ ! -x "$ardix" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release --target ardix >&2
  fi
  realpath "$ardix"
}
