#!/usr/bin/env bash
# Photographs the Windows dialog for the README: runs vessa-updater-tour.exe
# under Wine on a virtual X server and saves each state it stops at as
# docs/windows-NAME.png.
#   tools/windows-screenshots.sh [build folder]   (default build/windows)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/windows}
tour=$build/app/win32/vessa-updater-tour.exe
[ -f "$tour" ] || { echo "no $tour; build the windows preset first" >&2; exit 1; }

if [ -z "${VESSA_SCREENSHOT_DISPLAY:-}" ]; then
  export VESSA_SCREENSHOT_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$@"
fi

# Without a window manager Wine draws the title bars itself only when asked.
tools/wine-run.sh "$build/wineprefix" reg add 'HKCU\Software\Wine\X11 Driver' \
  /v Decorated /t REG_SZ /d N /f >/dev/null
coproc TOUR { tools/wine-run.sh "$build/wineprefix" "$tour" --shots 2>&1; }
tour_pid=$TOUR_PID
while IFS= read -r line <&"${TOUR[0]}"; do
  line=${line%$'\r'}
  echo "$line"
  if [[ $line == shoot\ * ]]; then
    read -r _ name x y w h <<<"$line"
    import -window root -crop "${w}x${h}+${x}+${y}" +repage "docs/windows-$name.png"
    echo >&"${TOUR[1]}"
  fi
done
wait "$tour_pid"
