#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for MINUTES minutes each, JOBS at a time, and prints a
# table: executions, executions per second, coverage (edges and features at the end) and
# findings (crash, leak, timeout and out-of-memory inputs, kept in BUILD/findings/<time>/).
#
#   tests/fuzz/run.sh [-j JOBS] [-b BUILD] MINUTES [TARGET...]
#
# BUILD is the fuzz build folder (default: build-fuzz at the top of the sources). Each target
# starts from the sources' corpus and the build's seeds, adds what it finds to BUILD/work/NAME,
# and takes the libFuzzer options of its NAME.options file (max_len and the like).
set -u
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
jobs=4
build="$top/build-fuzz"
while getopts "j:b:" option; do
  case $option in
    j) jobs=$OPTARG ;;
    b) build=$(cd "$OPTARG" && pwd) ;;
    *) echo "usage: $0 [-j JOBS] [-b BUILD] MINUTES [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
if [ $# -lt 1 ]; then
  echo "usage: $0 [-j JOBS] [-b BUILD] MINUTES [TARGET...]" >&2
  exit 2
fi
minutes=$1
shift
findings="$build/findings/$(date -u +%Y%m%dT%H%M%S)"
seconds=$(awk -v m="$minutes" 'BEGIN { printf "%d", m * 60 }')

# The options of a target, as libFuzzer flags: "key = value" lines of its .options file.
options_of() {
  local file="$here/$1.options"
  [ -f "$file" ] || return 0
  sed -n 's/^[[:space:]]*\([a-z_]*\)[[:space:]]*=[[:space:]]*\([^[:space:]]*\).*/-\1=\2/p' "$file"
}

run_one() {
  local target=$1 name
  name=$(basename "$target")
  local seeds=()
  for corpus in "$here/corpus/$name" "$build/tests/fuzz/corpus/$name"; do
    [ -d "$corpus" ] && seeds+=("$corpus")
  done
  mkdir -p "$build/work/$name" "$findings"
  # shellcheck disable=SC2046
  "$target" -max_total_time="$seconds" -print_final_stats=1 -timeout=60 -rss_limit_mb=2048 \
    -artifact_prefix="$findings/$name-" $(options_of "$name") \
    "$build/work/$name" "${seeds[@]}" >/dev/null 2>"$build/$name.fuzz.log"
  echo "$?" >"$build/$name.fuzz.status"
}

targets=()
if [ $# -gt 0 ]; then
  for name in "$@"; do targets+=("$build/tests/fuzz/$name"); done
else
  for target in "$build"/tests/fuzz/*_fuzz; do [ -x "$target" ] && targets+=("$target"); done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "no fuzz targets in $build/tests/fuzz (build them first, as ./test does)" >&2
  exit 2
fi

echo "fuzzing ${#targets[@]} targets for $minutes min each, $jobs at a time"
running=0
for target in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
  run_one "$target" &
  running=$((running + 1))
done
wait

found=0
printf '\n%-20s %12s %9s %8s %8s  %s\n' target execs execs/s edges features findings
for target in "${targets[@]}"; do
  name=$(basename "$target")
  log="$build/$name.fuzz.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  ft=$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  count=$(find "$findings" -name "$name-*" 2>/dev/null | wc -l)
  status=$(cat "$build/$name.fuzz.status" 2>/dev/null || echo "?")
  note="$count"
  [ "$status" != 0 ] && note="$count (status $status, see $log)"
  if [ "$count" != 0 ] || [ "$status" != 0 ]; then found=1; fi
  printf '%-20s %12s %9s %8s %8s  %s\n' "$name" "${execs:-?}" "${rate:-?}" "${cov:-?}" \
    "${ft:-?}" "$note"
done
exit $found
