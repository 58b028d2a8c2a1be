#!/usr/bin/env bash
# Writes the default tavro.cfg into a game folder, in the setup program's format: the marker,
# the sound answer ("y" when a soundfont and an audio output are there), the game folder with a
# trailing separator, and the delay factor 5. Every line ends with CR LF.
set -euo pipefail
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
