#!/usr/bin/env bash
# Every #include "..." points down or across the layers of layers.txt, never up.
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=${1:-$(cd "$here/../.." && pwd)}
table=$(realpath "${2:-$here/layers.txt}")
cd "$top" || exit 2
find . -path ./tests -prune -o -path ./bench -prune -o -path './build*' -prune -o -path ./.git -prune \
     -o \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 -r grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' /dev/null |
  awk -v table="$table" '
    BEGIN {
      while ((getline line < table) > 0) {
        sub(/#.*/, "", line)
        n = split(line, field, /[[:space:]]+/)
        if (n < 2 || field[1] == "") continue
        ++layers
        for (i = 2; i <= n; ++i) if (field[i] != "") { rank[field[i]] = layers; name[field[i]] = field[1] }
      }
      if (!layers) { print "no layers in " table; exit 2 }
    }
    # The path of the longest entry `path` starts with, "" when none.
    function layerOf(path,   p, best) {
      best = ""
      for (p in rank)
        if (substr(path, 1, length(p)) == p && length(p) > length(best)) best = p
      return best
    }
    {
      split($0, part, ":")
      file = substr(part[1], 3)
      included = $0
      sub(/^[^"]*"/, "", included)
      sub(/".*$/, "", included)
      # A name without a folder is beside the including file; others are from the top.
      if (included !~ /\//) { dir = file; sub(/[^\/]*$/, "", dir); included = dir included }
      from = layerOf(file); to = layerOf(included)
      if (from == "" || to == "") next
      if (rank[to] > rank[from]) {
        printf "%s:%s: %s (%s) includes %s (%s), a layer above it\n", file, part[2], file, name[from], included, name[to]
        bad = 1
      }
    }
    END { if (bad) exit 1; if (layers) print "ok" }'
