#!/bin/sh
# The recording benchmark before and after: flic_record_bench.cpp built against the codec of a
# reference commit and against the working tree's, with the same compiler and flags, run in turn.
#
#   bench/flic_record_speed.sh [REFERENCE_COMMIT] [ROUNDS]
#
# The reference is where the branch left main unless given.
# Each round runs the reference program and then the working tree's, so the machine's load falls
# on both alike; every round's figures are printed, before above after. A figure, not a test.
set -eu

top=$(cd "$(dirname "$0")/.." && pwd)
reference=${1:-$(git -C "$top" merge-base HEAD main)}
rounds=${2:-3}
compiler=${CXX:-c++}
flags="-std=c++20 -O2 -DNDEBUG"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/reference"
git -C "$top" archive "$reference" flic | tar -x -C "$work/reference"

build() {  # build NAME SOURCE_TOP
    $compiler $flags -I"$2" -I"$top" "$top/bench/flic_record_bench.cpp" "$2"/flic/*.cpp \
        -lbenchmark_main -lbenchmark -lpthread -o "$work/$1"
}
build before "$work/reference" &
build after "$top"
wait

for round in $(seq "$rounds"); do
    for program in before after; do
        "$work/$program" --benchmark_filter='^encodeRecords' 2>/dev/null |
            awk -v p="$program" -v r="$round" '/^encodeRecords/ { print "round " r " " p ": " $0 }'
    done
done
