# Shared set-up of the scripts that drive the desktop application on a
# virtual display. Sourced, not run. A script runs twice: the outer run
# checks its tools, makes a fresh home with its own XDG folders and starts
# itself again in a private session on a virtual screen; the inner run (its
# marker variable set) does the checks with fail and waitFor below.

# shellcheck source=scripts/check-common.sh
source "$(dirname "${BASH_SOURCE[0]}")/check-common.sh"

# guiPrepare: makes the fresh home in $work, removed on exit.
guiPrepare() {
  checkWork
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
}

# guiAgreementAccepted: settings of a user who has accepted the agreement and
# turned the start window off.
guiAgreementAccepted() {
  mkdir -p "$work/config/ardix"
  echo '{"hasShownEULAWindow": true}' >"$work/config/ardix/com.norvane.ardix.secondary.json"
  echo '{"onLaunchShowGetStarted": false}' >"$work/config/ardix/com.norvane.ardix.json"
}

# guiRunInner MARKER SCREEN SCRIPT ARGS...: runs SCRIPT again on a virtual
# screen of SCREEN (WxHxDEPTH) in a controlled session (private-session.sh:
# its own bus, no desktop services) with the fresh home, MARKER naming the
# variable that holds $work; exits with its status.
guiRunInner() {
  local marker="$1" screen="$2"
  shift 2
  local status=0
  env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" "$marker=$work" \
    GTK_USE_PORTAL=0 GDK_BACKEND=x11 \
    bash "$(dirname "${BASH_SOURCE[0]}")/private-session.sh" -- \
    bash "$(dirname "${BASH_SOURCE[0]}")/virtual-display.sh" "$screen" bash "$@" || status=$?
  exit "$status"
}

# guiInner ROOT: the inner run's UI log and leak suppressions (the toolkit's
# caches live as long as the process); failures counts what fail reports.
guiInner() {
  export ARDIX_UI_LOG="$work/ui.log"
  export LSAN_OPTIONS="suppressions=$1/testing/lsan-desktop.supp"
  touch "$ARDIX_UI_LOG"
  failures=0
}

# guiReport NAME LOG...: after failures, the UI log's and each LOG's last
# lines (of those that exist) and status 1; otherwise "NAME: passed".
guiReport() {
  local name="$1" log
  shift
  if ((failures > 0)); then
    echo "--- ui.log"
    tail -30 "$ARDIX_UI_LOG" | cut -c1-400
    for log; do
      [[ -f "$log" ]] || continue
      echo "--- $(basename "$log")"
      tail -30 "$log"
    done
    exit 1
  fi
  echo "$name: passed"
}

# guiSettledShot WINDOW FILE: a screenshot of the X window once two taken
# half a second apart are the same (at most 30 s), so that pages still being
# drawn in tiles do not count as a change of the view.
guiSettledShot() {
  local window="$1" file="$2" until=$((SECONDS + 30))
  # import writes the format its file name ends in.
  local next="${file%.*}.next.${file##*.}"
  import -window "$window" "$file"
  while ((SECONDS < until)); do
    sleep 0.5
    import -window "$window" "$next"
    if cmp -s <(convert "$file" rgb:-) <(convert "$next" rgb:-); then
      break
    fi
    mv "$next" "$file"
  done
  rm -f "$next"
}

# waitFor SECONDS COMMAND...: runs COMMAND until it succeeds.
waitFor() {
  local until=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.5
  done
}

# guiAwaitApp PID LOG SECONDS COMMAND...: waitFor for the application
# started as PID (a child of this shell), writing to LOG. When the process
# ends first, or COMMAND has not succeeded in time, prints the exit status or
# the threads' stacks and LOG's last lines, and exits 1: no later check can
# pass without the application, and a silent wait would hide why.
guiAwaitApp() {
  local pid="$1" log="$2" seconds="$3"
  local until=$((SECONDS + seconds)) status=0
  shift 3
  until "$@" >/dev/null 2>&1; do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || status=$?
      echo "FAIL: the application ended with status $status while waiting for: $*"
      guiAppOutput "$log"
    fi
    if ((SECONDS >= until)); then
      echo "FAIL: not within ${seconds} s: $*"
      if command -v gdb >/dev/null; then
        echo "--- stacks"
        timeout 120 gdb -p "$pid" -batch -ex "thread apply all bt 25" 2>/dev/null |
          grep '^#\|^Thread' | head -150 || true
      fi
      kill "$pid" 2>/dev/null || true
      guiAppOutput "$log"
    fi
    sleep 0.5
  done
}

# guiStartApp LOG COMMAND...: starts the application (COMMAND, in the
# background, appending its output to LOG) and sets app to its process id
# once one of its windows is on the screen. An instance that could not open
# the virtual screen runs on without windows, as it would for a user; the
# checks need its windows, so such an instance is stopped and started again
# (three tries). After 600 s without a window it returns, for the caller's
# checks to report.
guiStartApp() {
  local log="$1" attempt until refused
  shift
  for ((attempt = 1; attempt <= 3; attempt++)); do
    refused="$(grep -c "no display: running without windows" "$log" 2>/dev/null || true)"
    "$@" >>"$log" 2>&1 &
    app=$!
    until=$((SECONDS + 600))
    while ((SECONDS < until)) && kill -0 "$app" 2>/dev/null; do
      xdotool search --pid "$app" >/dev/null 2>&1 && return 0
      if (($(grep -c "no display: running without windows" "$log" 2>/dev/null || true) > ${refused:-0})); then
        echo "the application could not open the screen (try $attempt); starting it again" >&2
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        continue 2
      fi
      sleep 0.2
    done
    # Ended on its own, or no window in time: the caller's checks say so.
    return 0
  done
}

# guiAppOutput LOG: LOG's and the UI log's last lines, then exit 1.
guiAppOutput() {
  echo "--- $(basename "$1")"
  tail -n 60 "$1"
  if [[ -n "${ARDIX_UI_LOG:-}" ]]; then
    echo "--- ui.log"
    tail -n 20 "$ARDIX_UI_LOG" | cut -c1-400
  fi
  exit 1
}

# guiPopover: prints the X window of the popover shown (the inspector's), at
# most one; a popover's surface is named after the program ("ardix") where
# the main window is "Ardix", and xdotool's search ignores case.
guiPopover() {
  local window
  for window in $(xdotool search --onlyvisible --name '^ardix$' 2>/dev/null); do
    if [[ "$(xdotool getwindowname "$window")" == ardix ]]; then
      echo "$window"
      return 0
    fi
  done
  return 1
}

# guiDetachPopover: waits for the inspector's popover (at most 30 s) and
# clicks its Detach button at the bottom right once the popover has kept its
# size for half a second (a loaded machine lays it out late, and a click
# before that lands beside the button); clicks again, up to three times,
# while no inspector window appears. Fails if no popover shows.
guiDetachPopover() {
  waitFor 30 guiPopover || return 1
  local WIDTH HEIGHT popover geometry previous attempt settle
  for attempt in 1 2 3; do
    popover="$(guiPopover)" || return 0
    previous=""
    for settle in $(seq 20); do
      geometry="$(xdotool getwindowgeometry --shell "$popover" 2>/dev/null)" || break
      [[ "$geometry" == "$previous" ]] && break
      previous="$geometry"
      sleep 0.5
    done
    eval "$(xdotool getwindowgeometry --shell "$popover")"
    xdotool mousemove --window "$popover" $((WIDTH - 60)) $((HEIGHT - 38)) click 1
    waitFor 10 xdotool search --onlyvisible --name '\[Document Inspector\]$' && return 0
  done
  return 0
}

# guiCloseWindow WINDOW: asks the X window to close as a window manager's
# close button does (a WM_DELETE_WINDOW message); none runs on the virtual
# display, and xdotool cannot send one.
guiCloseWindow() {
  python3 - "$1" <<'PYTHON'
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                           ctypes.POINTER(Event)]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit(1)
window = int(sys.argv[1])
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = window
event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.xclient.format = 32
event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
sent = x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
sys.exit(0 if sent else 1)
PYTHON
}
