#!/usr/bin/env bash
# Writes the default tavro.cfg into a game folder, in the setup program's format: the marker,
# the sound answer ("y" when a soundfont is installed, as an installed game's first run answers
# it: an audio output missing at this moment is no reason to keep the music off for good), the
# game folder with a trailing separator, and the delay factor 5. Every line ends with CR LF.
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
# A soundfont where the game looks for the system's: sounds/sf2, sounds/sf3 and soundfonts of
# each folder of $XDG_DATA_DIRS; or the one TAVRO_SOUNDFONT names.
sound=n
[ -n "${TAVRO_SOUNDFONT:-}" ] && sound=y
IFS=: read -r -a data_dirs <<< "${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
for data in "${data_dirs[@]}"; do
  for font in "$data"/sounds/sf2/*.sf2 "$data"/sounds/sf3/*.sf3 "$data"/soundfonts/*.sf[23]; do
    [ -r "$font" ] && sound=y
  done
done
printf '"Zorvan"\r\n"%s"\r\n"%s/"\r\n5\r\n' "$sound" "$game" > "$game/tavro.cfg.tmp"
mv "$game/tavro.cfg.tmp" "$game/tavro.cfg"
echo "run: wrote $game/tavro.cfg (sound $sound, delay factor 5)"
