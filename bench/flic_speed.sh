#!/bin/sh
# Steady-state speed of each kind of FLI/FLC frame beside ffmpeg and beside the floor.
#
#   bench/flic_speed.sh [BUILD_DIR] [LOW_PASSES] [HIGH_PASSES] [RUNS]
#
# play (headless, on the virtual clock, read from disk with -d, `-t0 -mN`) and ffmpeg
# (`-stream_loop N-1 ... -f null -`) each decode every file LOW and HIGH passes, in turn, RUNS
# times; a figure per frame is the slope between the two pass counts (the difference of the
# median wall times over the difference of frames), so start-up and set-up cancel out. Beside
# them, from `flic_samples kinds`: the decoder alone in memory, per frame and per packet, and
# the floor (a walk of the packets plus the span writes, see flic_floor.cpp); and a 64000-byte
# copy. The samples come from bench/flic_samples (w-* its own writer, e-* the player's
# encoder); the game's intro is timed too. A figure, not a test: the machine's load moves it.
set -eu

build=${1:-build}
low=${2:-200}
high=${3:-1000}
runs=${4:-3}
samples="$build/bench/flic_samples"
play="$build/tavro/play"
intro="$build/tavro/fmv/zorvan.fli"
for tool in "$samples" "$play"; do
    [ -x "$tool" ] || { echo "flic_speed: $tool is not built (cmake -DTAVRO_BENCH=ON)" >&2; exit 1; }
done
command -v ffmpeg >/dev/null 2>&1 || { echo "flic_speed: ffmpeg is not installed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$samples" write "$work"
[ -f "$intro" ] && cp "$intro" "$work/intro.fli"

now_ns() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
# frames in one pass: the header's count (offset 6, 16 bits little-endian)
frames_of() { od -An -tu2 -j6 -N2 "$1" | tr -d ' '; }

run_play() {
    TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO=none "$play" -t0 -m"$2" -d "$1" >/dev/null
}
run_ffmpeg() {
    ffmpeg -v error -stream_loop $(($2 - 1)) -i "$1" -f null - </dev/null
}
# The median wall time in ns of RUNS runs of play and of ffmpeg on FILE at PASSES, in turn.
time_pair() {
    : >"$work/p" && : >"$work/f"
    i=0
    while [ "$i" -lt "$runs" ]; do
        t=$(now_ns); run_play "$1" "$2"; echo $(($(now_ns) - t)) >>"$work/p"
        t=$(now_ns); run_ffmpeg "$1" "$2"; echo $(($(now_ns) - t)) >>"$work/f"
        i=$((i + 1))
    done
    echo "$(median <"$work/p") $(median <"$work/f")"
}

printf '64000-byte copy: %s us\n' "$("$samples" copy)"
printf 'steady state: the slope between %s and %s passes, medians of %s runs\n\n' "$low" "$high" "$runs"
"$samples" kinds 200 "$work"/*.fl? | tail -n +3 >"$work/kinds"
printf '%-14s %-12s %8s %8s %8s %8s %8s %8s %7s\n' file chunks packets play play decode floor ffmpeg ratio
printf '%-14s %-12s %8s %8s %8s %8s %8s %8s %7s\n' "" "" /frame us/frame ns/pkt us/frame us/frame us/frame ""
for file in "$work"/*.fl?; do
    name=$(basename "$file")
    frames=$(frames_of "$file")
    set -- $(time_pair "$file" "$low")
    play_low=$1 ffmpeg_low=$2
    set -- $(time_pair "$file" "$high")
    play_high=$1 ffmpeg_high=$2
    awk -v name="$name" -v n=$(((high - low) * frames)) -v pl="$play_low" -v ph="$play_high" \
        -v fl="$ffmpeg_low" -v fh="$ffmpeg_high" '
        $1 == name { kind = $2; packets = $3; decode = $4; floor = $9 }
        END {
            play = (ph - pl) / n / 1000; ffmpeg = (fh - fl) / n / 1000
            sub(/[+].*/, "+", kind)
            printf "%-14s %-12s %8d %8.2f %8.2f %8.2f %8.2f %8.2f %6.1fx\n", name, kind, packets,
                play, (packets > 0 ? play * 1000 / packets : 0), decode, floor, ffmpeg,
                (play > 0 ? ffmpeg / play : 0)
        }' "$work/kinds"
done
