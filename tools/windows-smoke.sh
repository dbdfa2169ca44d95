#!/usr/bin/env bash
# The Windows zip as a new user meets it, under Wine and Xvfb: unzipped into an empty folder with a fresh Wine
# prefix and no Data.ini, cylgen.exe opens its window; a Start Point typed with real key presses changes the
# program box; File > Exit writes Data.ini beside the executable with what was typed; and cylgen-cli.exe
# prints, byte for byte, the program the Linux build prints for the same settings file.
#
#   tools/windows-smoke.sh ZIP LINUX_CLI [SCREENSHOT_FOLDER]
set -euo pipefail
zip=$(realpath "$1") linux_cli=$(realpath "$2") shots=${3:-}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
display=:$((90 + RANDOM % 9))
pids=()
cleanup() {
  WINEPREFIX="$work/wine" wineserver -k 2>/dev/null || true
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "windows smoke test: $*" >&2; exit 1; }

(cd "$work" && unzip -q "$zip")
app="$work/cylgen-windows-x64"
[ -f "$app/cylgen.exe" ] || fail "no cylgen.exe in $zip"
# Nothing from the caller's test set-up: the zip must run on its own DLLs, in a real window.
unset WINEPATH WINEQT_QPA_PLATFORM WINEQT_FORCE_STDERR_LOGGING
export WINEPREFIX="$work/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
wineboot -i >/dev/null 2>&1

# cylgen-cli.exe prints the worked example's program as the Linux build does.
cp "$here/examples/example-Data.ini" "$work/job.ini"
(cd "$app" && wine cylgen-cli.exe --settings 'Z:'"${work//\//\\}"'\job.ini') > "$work/windows.nc"
"$linux_cli" --settings "$work/job.ini" > "$work/linux.nc"
cmp "$work/windows.nc" "$work/linux.nc" || fail "cylgen-cli.exe prints another program than the Linux build"

# The window: it opens, a typed Start Point reaches the program box, File > Exit saves Data.ini beside it.
(cd "$app" && exec wine cylgen.exe) >/dev/null 2>&1 &
pids+=($!)
window=$(timeout 120 xdotool search --sync --onlyvisible --name "G Code Generator for Cylinders" | head -1) \
  || fail "the window did not open within two minutes"
sleep 2
geometry=$(xdotool getwindowgeometry --shell "$window")
x=$(sed -n 's/^X=//p' <<<"$geometry") y=$(sed -n 's/^Y=//p' <<<"$geometry")
[ -n "$shots" ] && import -window root "$shots/windows-1-opened.png"
# The program box: the lower part of the window.
import -window root -crop "400x200+$((x + 10))+$((y + 475))" "$work/before.png"
# The Start Point's X box: select what it holds and type over it.
xdotool mousemove $((x + 450)) $((y + 138)) click --repeat 3 1 key ctrl+a type 61.5
sleep 2
[ -n "$shots" ] && import -window root "$shots/windows-2-typed.png"
import -window root -crop "400x200+$((x + 10))+$((y + 475))" "$work/after.png"
cmp -s "$work/before.png" "$work/after.png" && fail "the program box did not change when a Start Point was typed"
# File > Exit.
xdotool mousemove $((x + 16)) $((y + 10)) click 1
sleep 1
xdotool mousemove $((x + 43)) $((y + 63)) click 1
for _ in $(seq 60); do
  xdotool search --onlyvisible --name "G Code Generator for Cylinders" >/dev/null 2>&1 || break
  sleep 1
done
sleep 2
[ -f "$app/Data.ini" ] || fail "no Data.ini beside cylgen.exe after File > Exit"
grep -q '^StartpointX=61.5' "$app/Data.ini" || fail "Data.ini does not hold the typed Start Point: $(head -c 400 "$app/Data.ini")"
echo "windows smoke test: the window opened, took a typed Start Point, saved Data.ini beside cylgen.exe;" \
  "cylgen-cli.exe printed the Linux build's program byte for byte"
