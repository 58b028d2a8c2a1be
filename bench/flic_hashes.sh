#!/bin/sh
# Compares two builds' decoders picture for picture: every frame of one pass of each sample
# (bench/flic_samples), of the game's intro and of damaged copies of them, hashed by each
# build's flic_samples. Prints the files and frames compared and every file whose frames differ
# (from the first differing frame); exits 1 when any does.
#
#   bench/flic_hashes.sh REFERENCE_BUILD [BUILD] [DAMAGED_COPIES_PER_FILE]
set -eu

reference=$1
build=${2:-build}
copies=${3:-40}
for dir in "$reference" "$build"; do
    [ -x "$dir/bench/flic_samples" ] || { echo "flic_hashes: $dir/bench/flic_samples is not built" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files"
"$build/bench/flic_samples" write "$work/files"
intro="$build/tavro/fmv/zorvan.fli"
[ -f "$intro" ] && cp "$intro" "$work/files/intro.fli"
for file in "$work"/files/*.fl?; do
    n=1
    while [ "$n" -le "$copies" ]; do
        "$build/bench/flic_samples" mutate "$file" "$n" "$work/files/m$n-$(basename "$file")"
        n=$((n + 1))
    done
done

files=0 frames=0 differ=0
for file in "$work"/files/*.fl?; do
    "$reference/bench/flic_samples" hashes "$file" >"$work/a" 2>/dev/null || true
    "$build/bench/flic_samples" hashes "$file" >"$work/b" 2>/dev/null || true
    files=$((files + 1))
    frames=$((frames + $(wc -l <"$work/a")))
    if ! cmp -s "$work/a" "$work/b"; then
        differ=$((differ + 1))
        first=$(diff "$work/a" "$work/b" | sed -n 's/^< \([0-9]*\) .*/\1/p' | head -n 1)
        echo "differs: $(basename "$file") from frame ${first:-?}"
    fi
done
echo "$files files, $frames frames compared, $differ differ"
[ "$differ" = 0 ]
