#!/usr/bin/env bash
# Makes the README's pictures from the current build: docs/window.png (the window on the example job) and
# docs/window-preview.png (the window with View > Toolpath Preview open, flagging a rapid typed into the program),
# and docs/controllers.png (the example's program for two controllers side by side, from cylgen-cli).
# Runs the real window on a private Xvfb, photographs the screen and crops it to the windows.
# Needs xvfb, xdotool, imagemagick (tools/packages-pictures.txt) and fonts-wine (tools/packages-run.txt).
# Usage: tools/readme-pictures.sh [BUILD]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
[ -x "$build/cylgen" ] || { echo "no window in $build: build it first (make run or make test)" >&2; exit 1; }
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "$tool missing: tools/install-deps.sh run pictures" >&2; exit 1; }
done
# The window's font is the Tahoma of fonts-wine; without it the pictures would show another font.
[ -f /usr/share/wine/fonts/tahoma.ttf ] || { echo "fonts-wine missing: tools/install-deps.sh run" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid="" app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private display, on the first free number from 90 on, wide enough for the preview beside the window.
n=90
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 2400x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=":$n"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done

# A copy of the window with the example job beside it, so that its settings stay out of the build folder.
cp "$build/cylgen" "$work/cylgen"
cp "$root/examples/example-Data.ini" "$work/Data.ini"
unset QT_QPA_PLATFORM
(cd "$work" && exec ./cylgen) &
app_pid=$!
main=$(xdotool search --sync --onlyvisible --name '^G Code Generator for Cylinders')
sleep 1

# Crops the screen to the box around the given windows.
shoot() {
  local out=$1; shift
  local x0=100000 y0=100000 x1=0 y1=0 X Y WIDTH HEIGHT
  for w in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$w")"
    ((X < x0)) && x0=$X; ((Y < y0)) && y0=$Y
    ((X + WIDTH > x1)) && x1=$((X + WIDTH)); ((Y + HEIGHT > y1)) && y1=$((Y + HEIGHT))
  done
  import -window root "$work/screen.png"
  convert "$work/screen.png" -crop "$((x1 - x0))x$((y1 - y0))+$x0+$y0" +repage -strip "$out"
  echo "$out: $((x1 - x0)) x $((y1 - y0))"
}
shoot "$root/docs/window.png" "$main"

# View > Toolpath Preview, then a rapid typed by hand at the end of the program.
xdotool mousemove --window "$main" 85 8 click 1
sleep 0.5
xdotool key Down Return
preview=$(xdotool search --sync --onlyvisible --name '^Toolpath Preview')
xdotool mousemove --window "$main" 300 600 click 1
xdotool key ctrl+End
xdotool type --delay 30 $'\nG0 X40 Z-15'
xdotool mousemove 0 999
sleep 1
shoot "$root/docs/window-preview.png" "$main" "$preview"

# The same job written for two controllers side by side (docs/controllers.png): the example made runnable, feed
# per revolution, spindle in the header, program end in the footer, from cylgen-cli.
job=(--settings "$root/examples/example-Data.ini" --decimal-separator . --set FeedRateMode=1 --set Feedrate=0.15
     --set NumberofHeaderLines=1 --set "HeaderLine0=S800 M3" --set NumberofFooterLines=2 --set FooterLine0=M5
     --set FooterLine1=M30)
for controller in linuxcnc fanuc; do
  { echo "cylgen-cli --controller $controller"; echo; "$build/cylgen-cli" "${job[@]}" --controller "$controller" | tr -d '\r'; } \
    > "$work/$controller.txt"
  convert -background white -fill black -font DejaVu-Sans-Mono -pointsize 12 label:"$(sed 's/%/%%/g' "$work/$controller.txt")" \
    -bordercolor white -border 14 "$work/$controller.png"
done
convert "$work/linuxcnc.png" "$work/fanuc.png" -gravity north +append -strip "$root/docs/controllers.png"
echo "$root/docs/controllers.png"
