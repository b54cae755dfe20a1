#!/usr/bin/env bash
# Runs a command in a controlled desktop session, so that the services a
# machine happens to have installed (the accessibility bus, the dconf
# settings service, GVfs, a running session's bus) change no result: a
# private session bus that activates no service but those of the folders
# named with --services, the accessibility bridge off, settings kept in
# memory, local files only. Used by the window tests and the edition
# hand-off test.
#
# Usage: scripts/private-session.sh [--services FOLDER]... -- COMMAND [ARG...]
set -euo pipefail

services=()
while (($# > 0)); do
  case "$1" in
  --services)
    services+=("${2:?--services needs a folder}")
    shift 2
    ;;
  --)
    shift
    break
    ;;
  *) break ;;
  esac
done
(($# > 0)) || {
  echo "usage: private-session.sh [--services FOLDER]... -- COMMAND [ARG...]" >&2
  exit 2
}

config="$(mktemp)"
trap 'rm -f "$config"' EXIT
{
  cat <<'HEAD'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
HEAD
  for folder in "${services[@]}"; do
    printf '  <servicedir>%s</servicedir>\n' "$folder"
  done
  cat <<'TAIL'
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
TAIL
} >"$config"

# On X11 the toolkit tries EGL before GLX; where the virtual display has no
# EGL, Mesa's driver is loaded, fails and is unloaded again, and what it
# left allocated can then no longer be told apart from the project's own
# leaks. Asking for GLX loads the driver once.
gdkDebug="${GDK_DEBUG:+$GDK_DEBUG,}gl-glx"

# Not exec: the trap removes the bus configuration when the session ends.
status=0
env -u DBUS_SESSION_BUS_ADDRESS -u AT_SPI_BUS_ADDRESS -u SESSION_MANAGER \
  -u XDG_SESSION_ID -u XDG_CURRENT_DESKTOP -u GTK_MODULES -u GTK_IM_MODULE \
  -u GIO_EXTRA_MODULES \
  NO_AT_BRIDGE=1 GTK_A11Y=none GSETTINGS_BACKEND=memory GIO_USE_VFS=local GDK_DEBUG="$gdkDebug" \
  dbus-run-session --config-file="$config" -- "$@" || status=$?
exit "$status"
