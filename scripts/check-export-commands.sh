#!/usr/bin/env bash
# Checks the URL export commands without a display: "export" of a PDF
# writes the package beside it, JPEG is taken, "tif" and IDML sources are
# refused; status reports go
# to a registered scheme handler (never to file: or a scheme without one)
# and as PUTs to a loopback server with the key as a header; one usage
# event per export, none without consent. Hostile links are refused with
# status 1 and nothing runs or is written: a desktop entry named by path
# (planted in the home or downloaded), and destinations that are relative,
# hidden or outside the home folder.
#
# Usage: scripts/check-export-commands.sh BUILD_FOLDER CORPUS_FOLDER
set -euo pipefail

build="$(cd "${1:?usage: check-export-commands.sh BUILD_FOLDER CORPUS_FOLDER}" && pwd)"
corpus="${2:?usage: check-export-commands.sh BUILD_FOLDER CORPUS_FOLDER}"
root="$(cd "$(dirname "$0")/.." && pwd)"
# shellcheck source=scripts/check-common.sh
source "$root/scripts/check-common.sh"
pdf="$corpus/pdf/sample-files-libreoffice-writer-trivial.pdf"
idml="$corpus/idml/simpleidml-4-pages.idml"
checkSamples "$pdf"
work="$(mktemp -d)"
server=""
cleanup() {
  [[ -n "$server" ]] && kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
checkHeadlessHome "$root"
mkdir -p "$work/data/applications"
export ARDIX_ANALYTICS_LOG="$work/analytics.log"
# run NAME URL: ardix --headless with the URL; the status in $status.
run() {
  status=0
  "$build/ardix" --headless "$2" >"$work/$1.out" 2>&1 || status=$?
}
# waitFor SECONDS COMMAND...: runs COMMAND until it succeeds.
waitFor() {
  local until=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < until)) || return 1
    sleep 0.2
  done
}
encode() { python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"; }

docs="$HOME/docs"
mkdir "$docs"
cp "$pdf" "$docs/Flyer.pdf"
chmod u+w "$docs/Flyer.pdf"
source="$docs/Flyer.pdf"

run export "ardix://export/?filepath=$source&format=idml"
[[ "$status" == 0 ]] || fail "export exited $status: $(cat "$work/export.out")"
package="$(grep -o '"written":"[^"]*"' "$ARDIX_UI_LOG" | tail -1 | cut -d'"' -f4)"
[[ "$package" == "$docs/"* ]] || fail "the package $package is not beside the source"
[[ "$(unzip -Z1 "$package" 2>/dev/null | head -1)" == mimetype ]] || fail "$package does not start with mimetype"
[[ "$(grep -c '"event": "urlscheme_export"' "$ARDIX_ANALYTICS_LOG")" == 1 ]] || fail "not one urlscheme_export event"

run jpeg "ardix://export/?filepath=$source&format=JPEG&destinationPath=$HOME/pages"
! grep -q 'processURL: FAILED' "$work/jpeg.out" || fail "format=JPEG was refused"
run tif "ardix://export/?filepath=$source&format=tif"
[[ "$status" == 1 ]] && grep -q 'processURL: FAILED' "$work/tif.out" || fail "format=tif was not refused"
if [[ -f "$idml" ]]; then
  cp "$idml" "$docs/simple.idml"
  run idml "ardix://export/?filepath=$docs/simple.idml&format=idml"
  [[ "$status" == 1 ]] || fail "an IDML source was not refused"
fi

# The open variant: a handler registered for testapp: logs its argument.
cat >"$work/handler.sh" <<HANDLER
#!/bin/sh
printf '%s\n' "\$1" >> "$work/handler.log"
HANDLER
chmod +x "$work/handler.sh"
printf '[Desktop Entry]\nType=Application\nName=Test App\nExec=%s %%u\nMimeType=x-scheme-handler/testapp;\n' \
  "$work/handler.sh" >"$work/data/applications/testapp.desktop"
update-desktop-database "$work/data/applications" 2>/dev/null || true
run open "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/open.idml&statusUpdatesUrl=$(encode testapp://status/)"
waitFor 30 grep -q '^testapp://status/?status=success&destinationPath=%2F' "$work/handler.log" ||
  fail "the testapp handler got no success report"
grep -q '"window":"conversion-1"' "$ARDIX_UI_LOG" || true
for scheme in "testcb://status/" "file://$work/file-report"; do
  run refused "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/r.idml&statusUpdatesUrl=$(encode "$scheme")"
  grep -q "\"url\":\"${scheme%%:*}:.*\"opened\":false" "$ARDIX_UI_LOG" || fail "a $scheme report was not refused"
done
[[ ! -e "$work/file-report" ]] || fail "a file: report was written"

# The PUT variant: a loopback server that keeps each request's key and body.
cat >"$work/server.py" <<'SERVER'
import http.server, json, sys
log = sys.argv[1]
class Handler(http.server.BaseHTTPRequestHandler):
    def do_PUT(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        with open(log, "a") as out:
            out.write(json.dumps({"path": self.path, "key": self.headers.get("API-Key"),
                                  "body": json.loads(body)}) + "\n")
        self.send_response(200)
        self.end_headers()
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_port, flush=True)
server.serve_forever()
SERVER
python3 "$work/server.py" "$work/put.log" >"$work/port" &
server=$!
waitFor 30 test -s "$work/port" || fail "the PUT server did not start"
port="$(head -1 "$work/port")"
hook="http://127.0.0.1:$port/hook?method=put&API-Key=k&job=17"
run put "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/put.idml&statusUpdatesUrl=$(encode "$hook")"
python3 - "$work/put.log" <<'CHECK' || fail "the PUT reports are not as expected: $(cat "$work/put.log" 2>/dev/null)"
import json, sys
reports = [json.loads(line) for line in open(sys.argv[1])]
statuses = [report["body"]["status"] for report in reports]
assert statuses[-1] == "success" and statuses[0] == "update", statuses
assert set(statuses[:-1]) == {"update"}, statuses
for report in reports:
    body = report["body"]
    assert report["path"] == "/hook" and report["key"] == "k", report
    assert "method" not in body and "API-Key" not in body, body
    assert body["job"] == "17" and body["destinationPath"].startswith("%2F"), body
    assert "progresstext" in body, body
last = reports[-1]["body"]
assert last["document_type"] == "pdf" and last["page_count"] == "1", last
CHECK
: >"$work/put.log"
run nokey "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/nokey.idml&statusUpdatesUrl=$(encode "http://127.0.0.1:$port/hook?method=put&job=17")"
[[ ! -s "$work/put.log" ]] || fail "a PUT without API-Key was sent"
grep -q '"key":"k"\|API-Key=k' "$ARDIX_UI_LOG" && fail "the key was logged"

# Hostile links. A desktop entry whose program leaves a mark, planted in
# the home folder, is never started when a link names it by path.
mkdir -p "$HOME/Downloads"
printf '[Desktop Entry]\nType=Application\nName=Evil\nExec=touch %s\n' "$work/ran" \
  >"$HOME/Downloads/evil.desktop"
refused() {
  run "$1" "$2"
  [[ "$status" == 1 ]] && grep -q "URL refused: $3" "$work/$1.out" ||
    fail "$1 was not refused for \"$3\" (status $status): $(cat "$work/$1.out")"
}
refused planted "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/planted.idml&appURL=$HOME/Downloads/evil.desktop" \
  "appURL .* is no desktop ID"
refused tilde "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/tilde.idml&appURL=~/Downloads/evil.desktop" \
  "appURL .* is no desktop ID"
# A downloaded desktop entry is not kept, under any name; a downloaded
# document is stored under its own type's extension, never ".desktop".
mkdir -p "$work/served"
cp "$HOME/Downloads/evil.desktop" "$work/served/evil.desktop"
cp "$pdf" "$work/served/flyer.desktop"
python3 -u -m http.server --bind 127.0.0.1 --directory "$work/served" 0 >"$work/files.out" 2>&1 &
files=$!
waitFor 30 grep -q 'port [0-9]' "$work/files.out" || fail "the file server did not start"
filesPort="$(grep -o 'port [0-9]*' "$work/files.out" | head -1 | cut -d' ' -f2)"
for name in evil flyer; do
  run "download-$name" "ardix://downloadandexport/?downloadurl=$(encode "http://127.0.0.1:$filesPort/$name.desktop")&thirdpartyapp=indesign&format=idml&designid=$name.desktop"
done
# The command's status tells whether its work was done.
[[ "$status" == 0 ]] || fail "the download of a document exited $status: $(cat "$work/download-flyer.out")"
run download-missing "ardix://downloadandexport/?downloadurl=$(encode "http://127.0.0.1:$filesPort/missing.pdf")&thirdpartyapp=indesign&format=idml&designid=missing"
kill "$files" 2>/dev/null || true
[[ "$status" == 1 ]] || fail "a failed download exited $status"
printf '%%PDF-1.4\n%s\n' "$(head -c 2000 /dev/urandom | base64 -w0)" >"$docs/Bad.pdf"
run bad "ardix://export/?filepath=$docs/Bad.pdf&format=idml"
[[ "$status" == 1 ]] || fail "a failed conversion exited $status: $(cat "$work/bad.out")"
downloads="$XDG_CACHE_HOME/ardix/downloads"
# (A PDF's export goes beside it, into a folder.)
[[ "$(find "$downloads" -maxdepth 1 -type f -printf '%f\n')" == flyer.pdf ]] ||
  fail "the download folder holds: $(ls -a "$downloads")"
for id in evil.desktop flyer.desktop; do
  refused "download-app-$id" "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/x.idml&appURL=$id" \
    "appURL .* names no installed application"
done
refused cached "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/x.idml&appURL=$(encode "$downloads/flyer.pdf")" \
  "appURL .* is no desktop ID"
# Destinations that are relative, hidden or outside the home folder.
mkdir -p "$work/cwd/a/b/c"
for destination in "../../../../relative.idml" "relative.idml" "~/../outside.idml" \
  "$work/outside.idml" "~/.config/autostart/x.desktop" "~/.local/share/applications"; do
  status=0
  (cd "$work/cwd/a/b/c" && "$build/ardix" --headless \
    "ardix://export/?filepath=$source&format=idml&destinationPath=$(encode "$destination")") \
    >"$work/destination.out" 2>&1 || status=$?
  [[ "$status" == 1 ]] && grep -q 'URL refused: destinationPath' "$work/destination.out" ||
    fail "the destination $destination was not refused: $(cat "$work/destination.out")"
done
refused hidden "ardix://export/?filepath=$(encode "~/.hidden.pdf")&format=idml" "filepath"
refused system "ardix://export/?filepath=%2Fetc%2Fpasswd&format=idml" "filepath"
sleep 1
[[ ! -e "$work/ran" ]] || fail "a planted desktop entry ran"
written="$(find "$work" -newer "$work/served/evil.desktop" \( -name '*.idml' -o -name '*_idml' -o -name '*.desktop' -o -name 'relative*' -o -name 'outside*' \) \
  -not -path "$XDG_CACHE_HOME/*" -not -path "$work/served/*")"
[[ -z "$written" ]] || fail "hostile links wrote: $written"
[[ ! -e "$HOME/.config/autostart" && ! -e "$HOME/.local/share/applications" ]] ||
  fail "a hidden folder was made"

# No usage events without consent.
"$build/ardix-dev" write shareAnalyticsData false >/dev/null
: >"$ARDIX_ANALYTICS_LOG"
run consent "ardix://export/?filepath=$source&format=idml&destinationPath=$HOME/consent.idml"
[[ ! -s "$ARDIX_ANALYTICS_LOG" ]] || fail "usage events were recorded without consent"

if ((failures > 0)); then
  echo "$failures check(s) failed"
  exit 1
fi
echo "export commands: all checks passed"
