#!/usr/bin/env bash
# Configures the source tree in a scratch folder, asks CMake for the target
# graph (--graphviz) and fails when the project's libraries (ardix_*) link
# one another in a cycle, printing each cycle found.
#
# Usage: scripts/check-library-cycles.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail

root="$(cd "${1:-$(dirname "$0")/..}" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

if ! cmake -S "$root" -B "$scratch/build" -G Ninja -DARDIX_BUILD_TESTS=OFF \
    --graphviz="$scratch/graph.dot" >"$scratch/configure.log" 2>&1; then
  cat "$scratch/configure.log" >&2
  echo "check-library-cycles: configuring $root failed" >&2
  exit 2
fi

# graph.dot: '"node3" [ label = "ardix_model", ... ];' and '"node3" -> "node1" ...'.
awk '
/^[[:space:]]*"node[0-9]+"[[:space:]]*\[/ {
  match($0, /"node[0-9]+"/); id = substr($0, RSTART, RLENGTH)
  if (match($0, /label[[:space:]]*=[[:space:]]*"[^"]*"/)) {
    text = substr($0, RSTART, RLENGTH); sub(/^[^"]*"/, "", text); sub(/"$/, "", text)
    name[id] = text
  }
  next
}
/->/ {
  match($0, /"node[0-9]+"/); from = substr($0, RSTART, RLENGTH)
  rest = substr($0, RSTART + RLENGTH)
  match(rest, /"node[0-9]+"/); to = substr(rest, RSTART, RLENGTH)
  edgeFrom[++edges] = from; edgeTo[edges] = to
}
function ours(id) { return name[id] ~ /^ardix_/ }
# Depth-first search; a link to a node on the current path closes a cycle.
function visit(node,    e, next_, i, text) {
  state[node] = 1; path[++depth] = node
  for (e = 1; e <= edges; ++e) {
    if (edgeFrom[e] != node) continue
    next_ = edgeTo[e]
    if (!ours(next_)) continue
    if (state[next_] == 1) {
      text = name[next_]
      for (i = depth; i >= 1 && path[i] != next_; --i) ;
      for (; i <= depth; ++i) text = text " -> " name[path[i]]
      sub(/^[^ ]+ -> /, "", text)
      print "library cycle: " text " -> " name[next_]
      ++cycles
    } else if (state[next_] == 0) {
      visit(next_)
    }
  }
  --depth; state[node] = 2
}
END {
  for (id in name) if (ours(id)) ++libraries
  if (libraries == 0) { print "check-library-cycles: no ardix_* targets in the graph"; exit 2 }
  for (id in name) if (ours(id) && state[id] == 0) visit(id)
  if (cycles > 0) exit 1
  print "no cycle among " libraries " ardix targets"
}
' "$scratch/graph.dot"
