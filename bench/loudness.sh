#!/usr/bin/env bash
# Loudness of the tune as the game plays it: runs the built game headless on the virtual clock
# into the first room, lets the music loop twice, renders it to a WAV file and prints the
# integrated loudness, the loudness range, the true and sample peaks, the number of samples
# at full scale (clipped), the quietest moment after the start and any silence (a gap at the
# loop's seam would show there).
#   bench/loudness.sh [game folder] [soundfont]     (default: build/tavro, the system's)
# TAVRO_VOLUME, when set, is the volume the game plays at (default: the settings' default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=$(cd "${1:-$here/build/tavro}" && pwd)
soundfont=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '"Zorvan"\r\n"y"\r\n"%s/"\r\n5\r\n' "$game" > "$work/tavro.cfg"
# Start-up prompt, logo, menu, loading screen, greeting; then about 230 s of the first room.
cat > "$work/script.txt" <<'SCRIPT'
2500 key Space
25000 key Space
45000 key Enter
65000 key Space
90000 key Space
320000 key Esc
SCRIPT
(cd "$work" && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO="wav:$work/music.wav" \
    ${soundfont:+TAVRO_SOUNDFONT="$soundfont"} BLASTER="A220 I5 D1 H5 T6" \
    TAVRO_INPUT="$work/script.txt" TAVRO_SHOTS="$work" "$game/tavro" > /dev/null 2> "$work/stderr.txt") || {
    echo "loudness: the game run failed:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
}

seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/music.wav")
summary=$(ffmpeg -nostats -hide_banner -i "$work/music.wav" -af ebur128=peak=true+sample -f null - 2>&1 |
          sed -n '/Summary:/,$p')
integrated=$(awk '/Integrated loudness:/ {f=1} f && /I:/ {print $2; exit}' <<< "$summary")
range=$(awk '/Loudness range:/ {f=1} f && /LRA:/ {print $2; exit}' <<< "$summary")
truepeak=$(awk '/True peak:/ {f=1} f && /Peak:/ {print $2; exit}' <<< "$summary")
samplepeak=$(awk '/Sample peak:/ {f=1} f && /Peak:/ {print $2; exit}' <<< "$summary")
clipped=$(python3 - "$work/music.wav" <<'PY'
import sys, wave, array
w = wave.open(sys.argv[1])
data = array.array('h', w.readframes(w.getnframes()))
print(sum(1 for s in data if s >= 32767 or s <= -32767))
PY
)
quietest=$(ffmpeg -nostats -hide_banner -v verbose -i "$work/music.wav" -af ebur128=framelog=verbose -f null - 2>&1 |
           sed -n 's/.* t: *\([0-9.]*\) .* M: *\([-0-9.]*\) .*/\1 \2/p' |
           awk '$1 >= 1 && (best == "" || $2 < best) { best = $2; at = $1 }
                END { printf "%s LUFS at %.1f s", best, at }')
silences=$(ffmpeg -nostats -hide_banner -i "$work/music.wav" -af silencedetect=noise=-50dB:d=0.05 -f null - 2>&1 |
           grep -c 'silence_start' || true)
printf 'music rendered      %.1f s\n' "$seconds"
printf 'integrated loudness %s LUFS\n' "$integrated"
printf 'loudness range      %s LU\n' "$range"
printf 'true peak           %s dBFS\n' "$truepeak"
printf 'sample peak         %s dBFS\n' "$samplepeak"
printf 'clipped samples     %s\n' "$clipped"
printf 'quietest moment     %s (momentary, after the first second)\n' "$quietest"
printf 'silences            %s (below -50 dBFS for 50 ms or more)\n' "$silences"
