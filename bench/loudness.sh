#!/usr/bin/env bash
# Loudness of the tune as the game plays it, for each installed soundfont: runs the built game
# headless on the virtual clock into the first room, lets the music loop twice, renders it to
# a WAV file and prints the integrated loudness, the loudness range, the true and sample
# peaks, the number of samples at full scale (clipped), the quietest moment after the start and
# any silence (a gap at the loop's seam would show there); then a table of them all.
#   bench/loudness.sh [game folder] [soundfont]
# Default: build/tavro, and every soundfont in /usr/share/sounds/sf2, /usr/share/sounds/sf3 and
# /usr/share/soundfonts (a soundfont reached by two names, such as default-GM.sf2, once).
# TAVRO_VOLUME, when set, is the volume the game plays at (default: the settings' default).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game=$(cd "${1:-$here/build/tavro}" && pwd)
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

# measure SOUNDFONT NAME: the figures of one soundfont, and a line of them in $work/table.
measure() {
  local soundfont=$1 name=$2 run="$work/$2"
  mkdir -p "$run"
  cp "$work/tavro.cfg" "$work/script.txt" "$run/"
  (cd "$run" && env TAVRO_VIDEO=headless TAVRO_CLOCK=virtual TAVRO_AUDIO="wav:$run/music.wav" \
      TAVRO_SOUNDFONT="$soundfont" BLASTER="A220 I5 D1 H5 T6" \
      TAVRO_INPUT="$run/script.txt" TAVRO_SHOTS="$run" "$game/tavro" > /dev/null 2> "$run/stderr.txt") || {
      echo "loudness: the game run with $soundfont failed:" >&2
      cat "$run/stderr.txt" >&2
      return 1
  }
  local seconds summary integrated range truepeak samplepeak clipped quietest silences
  seconds=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$run/music.wav")
  summary=$(ffmpeg -nostats -hide_banner -i "$run/music.wav" -af ebur128=peak=true+sample -f null - 2>&1 |
            sed -n '/Summary:/,$p')
  integrated=$(awk '/Integrated loudness:/ {f=1} f && /I:/ {print $2; exit}' <<< "$summary")
  range=$(awk '/Loudness range:/ {f=1} f && /LRA:/ {print $2; exit}' <<< "$summary")
  truepeak=$(awk '/True peak:/ {f=1} f && /Peak:/ {print $2; exit}' <<< "$summary")
  samplepeak=$(awk '/Sample peak:/ {f=1} f && /Peak:/ {print $2; exit}' <<< "$summary")
  clipped=$(python3 - "$run/music.wav" <<'PY'
import sys, wave, array
w = wave.open(sys.argv[1])
data = array.array('h', w.readframes(w.getnframes()))
print(sum(1 for s in data if s >= 32767 or s <= -32767))
PY
)
  quietest=$(ffmpeg -nostats -hide_banner -v verbose -i "$run/music.wav" -af ebur128=framelog=verbose -f null - 2>&1 |
             sed -n 's/.* t: *\([0-9.]*\) .* M: *\([-0-9.]*\) .*/\1 \2/p' |
             awk '$1 >= 1 && (best == "" || $2 < best) { best = $2; at = $1 }
                  END { printf "%s LUFS at %.1f s", best, at }')
  silences=$(ffmpeg -nostats -hide_banner -i "$run/music.wav" -af silencedetect=noise=-50dB:d=0.05 -f null - 2>&1 |
             grep -c 'silence_start' || true)
  {
    printf '%s (%s)\n' "$name" "$soundfont"
    printf '  music rendered      %.1f s\n' "$seconds"
    printf '  integrated loudness %s LUFS\n' "$integrated"
    printf '  loudness range      %s LU\n' "$range"
    printf '  true peak           %s dBFS\n' "$truepeak"
    printf '  sample peak         %s dBFS\n' "$samplepeak"
    printf '  clipped samples     %s\n' "$clipped"
    printf '  quietest moment     %s (momentary, after the first second)\n' "$quietest"
    printf '  silences            %s (below -50 dBFS for 50 ms or more)\n' "$silences"
  } > "$run/figures.txt"
  printf '%-22s %10s %10s %8s %8s\n' "$name" "$integrated" "$truepeak" "$range" "$clipped" > "$run/row.txt"
}

soundfonts=()
if [ -n "${2:-}" ]; then
  soundfonts=("$2")
else
  declare -A seen=()
  for f in /usr/share/sounds/sf2/*.sf2 /usr/share/sounds/sf3/*.sf3 /usr/share/soundfonts/*.sf[23]; do
    [ -f "$f" ] || continue
    real=$(readlink -f "$f")
    [ -z "${seen[$real]:-}" ] || continue
    seen[$real]=1
    soundfonts+=("$real")
  done
fi
[ ${#soundfonts[@]} -gt 0 ] || { echo "loudness: no soundfont installed" >&2; exit 1; }

# The runs are independent; they go side by side.
pids=()
for soundfont in "${soundfonts[@]}"; do
  name=$(basename "$soundfont"); name=${name%.*}
  measure "$soundfont" "$name" & pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

for soundfont in "${soundfonts[@]}"; do
  name=$(basename "$soundfont"); name=${name%.*}
  [ -f "$work/$name/figures.txt" ] && cat "$work/$name/figures.txt"
done
echo
printf '%-22s %10s %10s %8s %8s\n' soundfont "LUFS" "true peak" "LRA" clipped
for soundfont in "${soundfonts[@]}"; do
  name=$(basename "$soundfont"); name=${name%.*}
  [ -f "$work/$name/row.txt" ] && cat "$work/$name/row.txt"
done
exit $status
