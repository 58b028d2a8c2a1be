#!/bin/sh
# Steady-state speed of each kind of FLI/FLC frame: the decoder beside its floor and beside
# ffmpeg, in processor time.
#
#   bench/flic_speed.sh [BUILD_DIR] [PASSES] [RUNS] [BATCHES]
#
# The samples come from bench/flic_samples (w-* its own writer, one file per kind of chunk;
# e-* the player's encoder), each written twice: of N and of 2N frames, the same first frame
# and N more of the same kind. Decoder and floor: `flic_samples kinds BATCHES` (flic_floor.cpp:
# the plainest loop doing the same work, timed in turn with the decoder). ffmpeg: the processor
# time (user + system, `-benchmark`) of PASSES passes of each file, RUNS times in turn; a figure
# per frame is the slope between the two files (the difference over the N extra frames of
# every pass), so start-up, the first frame and set-up cancel out. The game's intro, when the
# build has it, is one file: its slope is between PASSES and 2 x PASSES passes. Every figure is
# the median (min-max) of its runs. A figure, not a test: the machine's load moves it.
set -eu

build=${1:-build}
passes=${2:-100}
runs=${3:-5}
batches=${4:-15}
frames=60
samples="$build/bench/flic_samples"
[ -x "$samples" ] || { echo "flic_speed: $samples is not built (cmake -DTAVRO_BENCH=ON)" >&2; exit 1; }
command -v ffmpeg >/dev/null 2>&1 || { echo "flic_speed: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/short" "$work/long"
"$samples" write "$work/short" "$frames"
"$samples" write "$work/long" $((2 * frames))
intro="$build/tavro/fmv/zorvan.fli"
[ -f "$intro" ] && cp "$intro" "$work/short/intro.fli"

# The processor seconds of one ffmpeg run over PASSES passes of FILE (or as many as given).
ffmpeg_seconds() {
    ffmpeg -hide_banner -nostats -benchmark -stream_loop $((${2:-$passes} - 1)) -i "$1" -f null - \
        </dev/null 2>&1 |
        sed -n 's/^bench: utime=\([0-9.]*\)s stime=\([0-9.]*\)s.*/\1 \2/p' |
        awk '{ printf "%.6f\n", $1 + $2 }'
}
# frames in one pass: the header's count (offset 6, 16 bits little-endian) and the ring frame
frames_of() { echo $(($(od -An -tu2 -j6 -N2 "$1" | tr -d ' ') + 1)); }
# "median min max" of the numbers on standard input.
spread() {
    sort -g | awk '{ v[NR] = $1 } END { printf "%s %s %s\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

"$samples" kinds "$batches" "$work"/short/*.fl? | tail -n +3 >"$work/kinds"
printf '%-14s %-10s %7s %7s  %-20s %-20s %-17s %-20s %s\n' file chunks size packets \
    "decoder us/frame" "floor us/frame" "decoder/floor" "ffmpeg us/frame" "ffmpeg/decoder"
for short in "$work"/short/*.fl?; do
    name=$(basename "$short")
    long="$work/long/$name"
    : >"$work/slopes"
    i=0
    while [ "$i" -lt "$runs" ]; do
        if [ -f "$long" ]; then
            a=$(ffmpeg_seconds "$short")
            b=$(ffmpeg_seconds "$long")
            n=$((passes * frames))
        else
            a=$(ffmpeg_seconds "$short")
            b=$(ffmpeg_seconds "$short" $((2 * passes)))
            n=$((passes * $(frames_of "$short")))
        fi
        awk -v a="$a" -v b="$b" -v n="$n" 'BEGIN { printf "%.4f\n", (b - a) / n * 1e6 }' \
            >>"$work/slopes"
        i=$((i + 1))
    done
    set -- $(spread <"$work/slopes")
    awk -v name="$name" -v fm="$1" -v fl="$2" -v fh="$3" '
        $1 == name {
            kind = $2; sub(/[+].*/, "+", kind)
            decoder = $5
            printf "%-14s %-10s %7s %7s  %-20s %-20s %-17s %-20s %.1fx\n", name, kind, $3, $4,
                $5 " " $6, $7 " " $8, $9 " " $10,
                sprintf("%.2f (%.2f-%.2f)", fm, fl, fh), (decoder > 0 ? fm / decoder : 0)
        }' "$work/kinds"
done
