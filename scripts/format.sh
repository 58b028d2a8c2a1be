#!/usr/bin/env bash
# Formats every tracked C++ file with clang-format and the root .clang-format: Debian's
# clang-format 14, which scripts/deps.sh installs for the tests, so every machine formats alike
# (other versions format a little differently). $CLANG_FORMAT, then clang-format-14, then
# clang-format is used, whichever is version 14 first.
#   scripts/format.sh            rewrites the files that differ
#   scripts/format.sh --check    lists them and fails when there are any, writing nothing; exits
#                                77 ("skipped: ...") where there is no clang-format 14
# Tables that the formatter would spoil stand between "// clang-format off" and
# "// clang-format on".
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
check=false
case "${1:-}" in
  "") ;;
  --check) check=true ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
wanted=14
formatter=""
found=()
for candidate in ${CLANG_FORMAT:-} clang-format-$wanted clang-format; do
  command -v "$candidate" >/dev/null || continue
  version=$("$candidate" --version 2>/dev/null | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
  found+=("$candidate ${version:-of an unknown version}")
  if [ "$version" = "$wanted" ]; then formatter=$candidate; break; fi
done
if [ -z "$formatter" ]; then
  seen="none found"
  [ ${#found[@]} -gt 0 ] && seen="found: $(IFS=,; echo "${found[*]}" | sed 's/,/, /g')"
  why="clang-format $wanted, which the style is checked with, is not installed ($seen; scripts/deps.sh test installs it)"
  if $check; then echo "skipped: $why"; exit 77; fi
  echo "$0: $why" >&2
  exit 2
fi

# The tracked files, or every file below the top outside build folders in a copy without git.
files=()
if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do [ -f "$f" ] && files+=("$f"); done \
    < <(git ls-files -z -- '*.cpp' '*.h' '*.hpp' '*.cc')
else
  while IFS= read -r -d '' f; do files+=("${f#./}"); done \
    < <(find . \( -path './build*' -o -path ./.git \) -prune -o \
              \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.cc' \) -print0)
fi

if ! $check; then
  printf '%s\0' "${files[@]}" | xargs -0 -r -n 50 -P 4 "$formatter" -i --style=file
  exit 0
fi
# --dry-run names each place that would change as "FILE:LINE:COL: error: ..." on stderr.
report=$(printf '%s\0' "${files[@]}" |
  xargs -0 -r -n 50 "$formatter" --dry-run --Werror --style=file 2>&1 >/dev/null || true)
mapfile -t differ < <(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  echo "${#differ[@]} of ${#files[@]} files differ from clang-format's output (scripts/format.sh formats them):"
  printf '  %s\n' "${differ[@]}"
  exit 1
fi
if [ -n "$report" ]; then
  echo "$report" >&2
  exit 2
fi
echo "ok: ${#files[@]} files as clang-format writes them"
