#!/bin/sh
# Microseconds per frame for each kind of FLI/FLC frame: the whole `play` process (headless, on
# the virtual clock, read from disk with -d), the decoder alone in memory, ffmpeg decoding the
# same file when it is installed, and a 64000-byte copy (the least any frame can cost).
#
#   bench/flic_speed.sh [BUILD_DIR] [PASSES]
#
# The sample files come from bench/flic_samples: w-* from its own writer, e-* from the player's
# encoder; the game's intro is timed too. A figure, not a test: the machine's load moves it.
set -eu

build=${1:-build}
passes=${2:-200}
samples="$build/bench/flic_samples"
play="$build/tavro/play"
intro="$build/tavro/fmv/zorvan.fli"
for tool in "$samples" "$play"; do
    [ -x "$tool" ] || { echo "flic_speed: $tool is not built (cmake -DTAVRO_BENCH=ON)" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$samples" write "$work"
[ -f "$intro" ] && cp "$intro" "$work/intro.fli"

have_ffmpeg=0
command -v ffmpeg >/dev/null 2>&1 && have_ffmpeg=1

now_us() { echo $(( $(date +%s%N) / 1000 )); }
# frames in one pass: the header's count (offset 6, 16 bits little-endian)
frames_of() { od -An -tu2 -j6 -N2 "$1" | tr -d ' '; }
# the chunk types of the file's second frame (the kind the rest of the file is made of)
kind_of() {
    "$build/tavro/flic" info "$1" 2>/dev/null | sed -n 's/^frame 2: //p' | head -n 1
}
per_frame() { awk -v us="$1" -v n="$2" 'BEGIN { printf "%.1f", us / n }'; }

printf '64000-byte copy: %s us\n\n' "$("$samples" copy)"
printf '%-14s %-22s %7s %9s %9s %9s %7s\n' file "frame 2 chunks" frames play decode ffmpeg ratio
printf '%-14s %-22s %7s %9s %9s %9s %7s\n' "" "" "" "us/frame" "us/frame" "us/frame" ""
for file in "$work"/*.fl?; do
    name=$(basename "$file")
    frames=$(( $(frames_of "$file") * passes ))
    start=$(now_us)
    TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "$play" -t0 -m"$passes" -d "$file" >/dev/null
    play_us=$(per_frame $(( $(now_us) - start )) "$frames")
    decode_us=$("$samples" decode "$file" "$passes")
    ffmpeg_us=-
    ratio=-
    if [ "$have_ffmpeg" = 1 ]; then
        start=$(now_us)
        ffmpeg -v error -stream_loop $(( passes - 1 )) -i "$file" -f null - </dev/null
        ffmpeg_us=$(per_frame $(( $(now_us) - start )) "$frames")
        ratio=$(awk -v a="$ffmpeg_us" -v b="$play_us" 'BEGIN { printf "%.1fx", a / b }')
    fi
    printf '%-14s %-22s %7s %9s %9s %9s %7s\n' "$name" "$(kind_of "$file")" "$frames" \
        "$play_us" "$decode_us" "$ffmpeg_us" "$ratio"
done
