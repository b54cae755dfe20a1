#!/usr/bin/env bash
# The save command of scripts on a virtual display: with Brochure.pdf open
# in ardix --gui, `ardix --save-document PATH --file-type IDML`, run as a
# second process, is handed to the running instance, prints the folder
# Brochure_idml, exits 0 and the package appears in it; a rerun prints
# Brochure_idml_1; "jpg" selects JPEG; "bogus" and a file that is not open
# print "false" and exit 1; "ardix://openandexport/?filepath=…&format=idml"
# handed to the instance opens a second document and writes its package
# beside it; "--open-in-finder" reaches the file manager (a
# fake org.freedesktop.FileManager1 on the session bus records it); a
# source file saved atomically by another program asks "File Modified" and
# a removed one "File Deleted"; with
# "onExportCloseDocumentSeconds" 0, "--close-document" closes the window.
# Runs itself under dbus-run-session and xvfb-run with fresh XDG folders;
# exits 77 (skipped) when those tools, xdotool, python3 with dbus and GLib
# bindings, or the sample are missing.
#
# Usage: scripts/gui-save-command.sh BUILD_FOLDER [CORPUS_FOLDER]
set -euo pipefail

build="$(cd "${1:?usage: gui-save-command.sh BUILD_FOLDER [CORPUS_FOLDER]}" && pwd)"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/gui-session.sh
source "$root/scripts/gui-session.sh"
corpus="${2:-$root/../shared/corpus}"
sample="$corpus/pdf/pdfjs-tracemonkey.pdf"
if [[ -z "${ARDIX_GUI_SAVE_INNER:-}" ]]; then
  checkRequire Xvfb dbus-run-session xdotool python3 unzip
  # The system's python3 carries the distribution's dbus and GLib bindings.
  python=""
  for candidate in python3 /usr/bin/python3; do
    if "$candidate" -c 'import dbus, dbus.service, dbus.mainloop.glib; from gi.repository import GLib' 2>/dev/null; then
      python="$candidate"
      break
    fi
  done
  if [[ -z "$python" ]]; then
    echo "python3-dbus or python3-gi is missing: skipped"
    exit 77
  fi
  checkSamples "$sample"
  guiPrepare
  guiAgreementAccepted
  mkdir -p "$work/docs"
  cp "$sample" "$work/docs/Brochure.pdf"
  echo '{"onLaunchShowGetStarted": false, "onDocumentOpenShowInspector": false, "onExportCloseDocumentSeconds": 0}' \
    >"$work/config/ardix/com.norvane.ardix.json"
  export ARDIX_GUI_SAVE_PYTHON="$python"
  guiRunInner ARDIX_GUI_SAVE_INNER 1280x1024x24 "$0" "$build" "$corpus"
fi

work="$ARDIX_GUI_SAVE_INNER"
guiInner "$root"

# A file manager that records what it is asked to show.
cat >"$work/filemanager.py" <<'PY'
import sys
import dbus, dbus.service, dbus.mainloop.glib
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
record = sys.argv[1]

class FileManager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowItems(self, uris, startup):
        with open(record, "a") as out:
            for uri in uris:
                out.write(uri + "\n")

    @dbus.service.method("org.freedesktop.FileManager1", in_signature="ass", out_signature="")
    def ShowFolders(self, uris, startup):
        self.ShowItems(uris, startup)

bus = dbus.SessionBus()
name = dbus.service.BusName("org.freedesktop.FileManager1", bus)
FileManager(bus, "/org/freedesktop/FileManager1")
GLib.MainLoop().run()
PY
"${ARDIX_GUI_SAVE_PYTHON:-python3}" "$work/filemanager.py" "$work/revealed" &
manager=$!

docs="$work/docs"
title='Brochure.pdf - PDF'
: >"$work/ardix.out"
guiStartApp "$work/ardix.out" "$build/ardix" --gui "$docs/Brochure.pdf"

# finish: stops the two processes and reports what failed with the logs.
finish() {
  kill "$app" "$manager" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  wait "$manager" 2>/dev/null || true
  guiReport "save command" "$work/ardix.out" "$work/second.err"
}

# Without the window and its document nothing after can pass: stop at once
# instead of waiting out every later step.
waitFor 600 xdotool search --onlyvisible --name "^$title\$" || { fail "no window titled $title"; finish; }
waitFor 600 grep -q '"event":"progressEnd","id":"documentProcessing"' "$ARDIX_UI_LOG" ||
  { fail "the processing sheet did not go"; finish; }

# save ARGS...: runs the command as a second process; sets reply and code.
# A running instance that never answers ends it after ten minutes (code 124).
save() {
  code=0
  reply="$(timeout 600 "$build/ardix" "$@" 2>>"$work/second.err")" || code=$?
}
save --save-document "$docs/Brochure.pdf" --file-type IDML
[[ "$reply" == "$docs/Brochure_idml" && "$code" == 0 ]] || fail "IDML replied '$reply' ($code)"
waitFor 600 test -f "$docs/Brochure_idml/Brochure.idml" || fail "no package in Brochure_idml"
waitFor 60 bash -c "unzip -Z1 '$docs/Brochure_idml/Brochure.idml' | head -1 | grep -qx mimetype" ||
  fail "the package does not start with mimetype"
save --save-document "$docs/Brochure.pdf" --file-type IDML --open-in-finder
[[ "$reply" == "$docs/Brochure_idml_1" && "$code" == 0 ]] || fail "the rerun replied '$reply' ($code)"
waitFor 600 grep -q "Brochure_idml_1" "$work/revealed" || fail "the file manager was not asked to show the result"
save --save-document "$docs/Brochure.pdf" --file-type jpg
[[ "$reply" == "$docs/Brochure_jpg" && "$code" == 0 ]] || fail "jpg replied '$reply' ($code)"
save --save-document "$docs/Brochure.pdf" --file-type bogus
[[ "$reply" == false && "$code" == 1 ]] || fail "bogus replied '$reply' ($code)"
save --save-document "$docs/Other.pdf" --file-type IDML
[[ "$reply" == false && "$code" == 1 ]] || fail "a file that is not open replied '$reply' ($code)"
# The URL command "openandexport" handed to the running instance opens the
# file (inside the home folder, as link paths must be) in a document window
# and exports it beside the file once it has loaded.
mkdir -p "$HOME/docs"
cp "$docs/Brochure.pdf" "$HOME/docs/Flyer.pdf"
code=0
timeout 600 "$build/ardix" "ardix://openandexport/?filepath=$HOME/docs/Flyer.pdf&format=idml" \
  >>"$work/second.err" 2>&1 || code=$?
[[ "$code" == 0 ]] || fail "openandexport exited $code"
waitFor 600 test -f "$HOME/docs/Flyer_idml/Flyer.idml" || fail "openandexport wrote no package"
waitFor 60 grep -q '"event":"documentOpen","path":"'"$HOME/docs/Flyer.pdf"'"' "$ARDIX_UI_LOG" ||
  fail "openandexport opened no document window"
# That document goes again, so that Brochure.pdf is the front document.
save --save-document "$HOME/docs/Flyer.pdf" --file-type IDML --close-document
[[ "$code" == 0 ]] || fail "closing Flyer.pdf replied '$reply' ($code)"
waitFor 600 xdotool search --onlyvisible --name "^$title\$" || fail "Brochure.pdf is not in front again"
# The source file saved atomically by another program (a temporary file
# renamed over it): "File Modified" once a window of the application has the
# focus; Escape dismisses it.
window="$(xdotool search --onlyvisible --name "^$title\$" | sed -n 1p || true)"
"${ARDIX_GUI_SAVE_PYTHON:-python3}" - "$docs/Brochure.pdf" <<'PY'
import os, shutil, sys, tempfile
target = sys.argv[1]
fd, temporary = tempfile.mkstemp(dir=os.path.dirname(target))
os.close(fd)
shutil.copyfile(target, temporary)
os.replace(temporary, target)
PY
sleep 2
[[ -n "$window" ]] && xdotool windowfocus --sync "$window" 2>/dev/null || true
waitFor 60 grep -q '"event":"alert","message":"File Modified"' "$ARDIX_UI_LOG" ||
  fail "no File Modified question after an atomic save"
sleep 1
xdotool key Escape 2>/dev/null || true
waitFor 30 grep -q '"event":"alertAnswer","message":"File Modified"' "$ARDIX_UI_LOG" ||
  fail "the File Modified question was not dismissed"
# The source file removed: "File Deleted" after the re-checks of the next
# two seconds, while the window goes on answering; Escape keeps it open.
cp "$docs/Brochure.pdf" "$work/Brochure.keep"
rm "$docs/Brochure.pdf"
waitFor 60 grep -q '"event":"alert","message":"File Deleted"' "$ARDIX_UI_LOG" ||
  fail "no File Deleted question after the file was removed"
sleep 1
xdotool key Escape 2>/dev/null || true
waitFor 30 grep -q '"event":"alertAnswer","message":"File Deleted"' "$ARDIX_UI_LOG" ||
  fail "the File Deleted question was not dismissed"
mv "$work/Brochure.keep" "$docs/Brochure.pdf"

# Closing after the export, at once with a countdown of 0.
sleep 3
save --save-document "$docs/Brochure.pdf" --file-type IDML --close-document
[[ "$code" == 0 ]] || fail "--close-document replied '$reply' ($code)"
waitFor 600 bash -c "! xdotool search --onlyvisible --name '^$title\$'" ||
  fail "the window did not close after the export"

finish
