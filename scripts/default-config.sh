#!/usr/bin/env bash
# Writes the default tavro.cfg into a game folder, in the setup program's format: the marker,
# the sound answer ("y" when a soundfont and an audio output are there), the game folder with a
# trailing separator, and the delay factor 5. Every line ends with CR LF.
#   default-config.sh GAME          writes GAME/tavro.cfg
#   default-config.sh --check GAME  succeeds when GAME/tavro.cfg names a folder that exists
set -euo pipefail
if [ "$1" = --check ]; then
  # The third item is the folder in double quotes; the file's lines end with CR LF.
  folder=$(sed -n '3{s/\r$//;s/^"//;s/"$//;p}' "$2/tavro.cfg" 2>/dev/null || true)
  [ -n "$folder" ] && [ -d "$folder" ] && exit 0
  echo "run: $2/tavro.cfg names a folder that is not there (${folder:-none}); writing the default again"
  exit 1
fi
game=$(cd "$1" && pwd)
sound=n
if ls /usr/share/sounds/sf2/*.sf2 /usr/share/sounds/sf3/*.sf3 >/dev/null 2>&1 \
   || [ -n "${TAVRO_SOUNDFONT:-}" ]; then
  # An audio output: a sound server or a sound card.
  if [ -n "${PULSE_SERVER:-}" ] || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pulse/native" ] \
     || [ -S "${XDG_RUNTIME_DIR:-/nonexistent}/pipewire-0" ] || ls /dev/snd/pcm* >/dev/null 2>&1; then
    sound=y
  fi
fi
printf '"Zorvan"\r\n"%s"\r\n"%s/"\r\n5\r\n' "$sound" "$game" > "$game/tavro.cfg.tmp"
mv "$game/tavro.cfg.tmp" "$game/tavro.cfg"
echo "run: wrote $game/tavro.cfg (sound $sound, delay factor 5)"
