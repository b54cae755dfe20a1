# Shared by the benchmarks: measure CMD... runs a command under GNU time in
# the caller's $work folder and prints "seconds peak-kilobytes exit-status".
measure() {
  local status=0
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 || status=$?
  echo "$(tail -1 "$work/time") $status"
}
