#!/usr/bin/env bash
# The application tests that build real widgets (the test suites named
# "...GtkTest"), on a virtual display: run without one, they skip. Runs
# itself under dbus-run-session and xvfb-run with fresh XDG folders; exits 77
# (skipped) when those tools are missing.
#
# Usage: scripts/gui-widget-tests.sh APP_TESTS_PROGRAM
set -euo pipefail

program="$(realpath "${1:?usage: gui-widget-tests.sh APP_TESTS_PROGRAM}")"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
if [[ -z "${ARDIX_GUI_WIDGETS_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session
  guiPrepare
  guiRunInner ARDIX_GUI_WIDGETS_INNER 1024x768x24 "$0" "$program"
fi

work="$ARDIX_GUI_WIDGETS_INNER"
guiInner "$root"
exec "$program" --gtest_brief=1 --gtest_filter='*GtkTest.*'
