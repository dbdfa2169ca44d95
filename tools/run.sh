#!/usr/bin/env bash
# `make run`: starts the window when a display is there; without one, prints the program of the current settings.
# A build folder without Data.ini first gets the example job, so the first run shows a real program; a Data.ini
# that is there already is never touched.
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
if [ ! -e "$build/Data.ini" ] && [ -f "$here/../examples/example-Data.ini" ]; then
  cp "$here/../examples/example-Data.ini" "$build/Data.ini" \
    && echo "Starting from the example job: examples/example-Data.ini copied to $build/Data.ini." >&2
fi
if [ ! -x "$build/cylgen" ] && [ -f "$build/window-not-built.txt" ]; then
  cat "$build/window-not-built.txt" >&2
fi
if [ -x "$build/cylgen" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build/cylgen"
fi
if [ -x "$build/cylgen" ]; then
  echo "No display found (DISPLAY/WAYLAND_DISPLAY unset); printing the program of the current settings instead." >&2
else
  echo "Printing the program of the current settings ($build/cylgen-cli)." >&2
fi
exec "$build/cylgen-cli"
