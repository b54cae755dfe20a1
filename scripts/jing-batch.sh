#!/usr/bin/env bash
# jing-batch.sh -c SCHEMA FILE... [-c SCHEMA FILE...]...
# Validates each group of XML files against its RELAX NG compact schema, all
# in one Java VM (testing/jing/JingBatch.java, compiled once into a cache
# folder), with jing's messages on standard output. Where no Java compiler is
# installed, jing runs once per group instead. The exit status is jing's: 0
# when every file is valid.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
source="$root/testing/jing/JingBatch.java"
# A short-lived VM: compiling its hot code fully and a parallel collector
# would cost more than they save.
javaOptions=(-XX:TieredStopAtLevel=1 -XX:+UseSerialGC -XX:-UsePerfData -XX:+DisplayVMOutputToStderr)

classPath=""
for jar in jing xercesImpl xml-apis xml-resolver; do
  [[ -f "/usr/share/java/$jar.jar" ]] && classPath+="${classPath:+:}/usr/share/java/$jar.jar"
done

if command -v javac >/dev/null && [[ -f /usr/share/java/jing.jar ]]; then
  digest="$(sha1sum "$source" | cut -c1-12)"
  classes="${TMPDIR:-/tmp}/ardix-jing-batch-$(id -u)/$digest"
  if [[ ! -f "$classes/JingBatch.class" ]]; then
    mkdir -p "$classes"
    # Tests run side by side: one compiles, the others wait for it.
    (
      flock 9
      if [[ ! -f "$classes/JingBatch.class" ]]; then
        javac -nowarn -d "$classes.tmp.$$" -cp "$classPath" "$source" >&2
        mv "$classes.tmp.$$/JingBatch.class" "$classes/JingBatch.class"
        rmdir "$classes.tmp.$$"
      fi
    ) 9>"$classes.lock"
  fi
  exec java "${javaOptions[@]}" -cp "$classes:$classPath" JingBatch "$@"
fi

# One jing run per group.
status=0
schema=""
files=()
flush() {
  if [[ -n "$schema" && ${#files[@]} -gt 0 ]]; then
    JAVA_TOOL_OPTIONS="${javaOptions[*]}" jing -c "$schema" "${files[@]}" 2>/dev/null || status=1
  fi
  files=()
}
while (($#)); do
  if [[ "$1" == "-c" ]]; then
    flush
    schema="$2"
    shift 2
  else
    files+=("$1")
    shift
  fi
done
flush
exit "$status"
