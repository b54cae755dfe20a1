# Shared by the conversion benchmarks: the peer a PDF's conversion is
# measured against, and the share of a conversion spent in deflate. Sourced
# with $work set to a scratch folder.
#
# The peer does the reading and image work a conversion does: pdftotext and
# `pdfimages -all` run together (the images written in their own formats),
# in one child whose CPU time counts both. The package's level-9 deflate has
# no counterpart in the peer; deflate_share says how much of a conversion
# it is.

# "cpu-seconds wall-seconds peak-kilobytes" of CMD..., to the millisecond,
# from the child's rusage (GNU time truncates CPU time to 10 ms).
timed() {
  python3 bench/timed_run.py "$@" | awk '{ printf "%.3f %.3f %d\n", $1, $2, $3 }'
}

# "cpu-seconds wall-seconds peak-kilobytes" of the peer pair on PDF.
peer_pair() {
  local pdf="$1"
  rm -rf "$work/peer" && mkdir -p "$work/peer"
  timed sh -c 'pdftotext -raw -enc UTF-8 "$1" "$2/out.txt"; pdfimages -all "$1" "$2/image"' \
    peer "$pdf" "$work/peer"
  rm -rf "$work/peer"
}

# The share (0 to 1) of CMD...'s CPU samples whose call chain passes
# through zlib's deflate, from perf's call graphs; "-" without perf.
deflate_share() {
  if ! command -v perf >/dev/null; then
    echo "-"
    return
  fi
  perf record -q -e cpu-clock -F 2000 --call-graph dwarf,16384 -o "$work/deflate.data" "$@" \
    >/dev/null 2>&1 || true
  perf script -i "$work/deflate.data" 2>/dev/null | python3 -c '
import sys
total = inside = 0
stack = []
def count():
    global total, inside
    if not stack:
        return
    total += 1
    if any(frame.split("+")[0] in ("deflate", "deflateReset", "deflateInit2_") for frame in stack):
        inside += 1
for line in sys.stdin:
    if not line.strip():
        count()
        stack = []
    elif line[0] in " \t":
        parts = line.split(None, 1)
        if len(parts) == 2:
            stack.append(parts[1].strip())
count()
print(f"{inside / total:.2f}" if total else "-")'
  rm -f "$work/deflate.data"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# a / b to one decimal, "-" for b at 0; times below a millisecond count as
# one.
ratio_of() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (b < 0.001) b = 0.001; printf "%.2f", a / b }'
}

# One row of the conversion tables: converts PDF with ARDIX RUNS times, in
# turn with the peer pair and pdftotext alone, and prints the medians
# "pages ardix-cpu ardix-wall ardix-MiB pair-cpu pdftotext-wall cpu-ratio
# wall-ratio deflate-share cpu-ratio-without-deflate" ("-" where none).
peer_row() {
  local pdf="$1" runs="$2" ardix="$3" run
  local name pages share a_cpu a_wall a_peak p_cpu t_wall cpu_ratio bare
  name="$(basename "$pdf")"
  pages="$(pdfinfo "$pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }' || true)"
  rm -rf "$work/in" && mkdir -p "$work/in"
  cp "$pdf" "$work/in/$name"
  : >"$work/a"
  : >"$work/pair"
  : >"$work/text"
  for ((run = 0; run < runs; ++run)); do
    rm -rf "$work/in/${name%.pdf}_idml"*
    timed "$ardix" -convertToIDML "$work/in/$name" >>"$work/a"
    peer_pair "$pdf" >>"$work/pair"
    timed pdftotext -raw -enc UTF-8 "$pdf" "$work/out.txt" >>"$work/text"
  done
  rm -rf "$work/in/${name%.pdf}_idml"*
  share="$(deflate_share "$ardix" -convertToIDML "$work/in/$name")"
  rm -rf "$work/in"
  a_cpu="$(awk '{ print $1 }' "$work/a" | median)"
  a_wall="$(awk '{ print $2 }' "$work/a" | median)"
  a_peak="$(awk '{ print $3 }' "$work/a" | median)"
  p_cpu="$(awk '{ print $1 }' "$work/pair" | median)"
  t_wall="$(awk '{ print $2 }' "$work/text" | median)"
  cpu_ratio="$(ratio_of "$a_cpu" "$p_cpu")"
  bare="-"
  [ "$share" != "-" ] && bare="$(awk -v r="$cpu_ratio" -v s="$share" 'BEGIN { printf "%.2f", r * (1 - s) }')"
  echo "${pages:--} $a_cpu $a_wall $((${a_peak%.*} / 1024)) $p_cpu $t_wall $cpu_ratio" \
    "$(ratio_of "$a_wall" "$t_wall") $share $bare"
}
