#!/usr/bin/env bash
# Start-up time (process start until its window is mapped on the X display) and peak resident memory at that
# moment (VmHWM) of cylgen, against a bare Qt QMainWindow program built in the same tree, and beside a window
# holding the same kinds of Qt controls as cylgen's without any of cylgen's code (what Qt's controls cost).
# Usage: bench-ui-startup [BUILD_DIR] [RUNS]. Uses $DISPLAY, or starts a private Xvfb when there is none.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
build=${1:-$(cd "$here/../.." && pwd)}
runs=${2:-10}
cylgen="$build/cylgen"
bare="$build/bare-main-window"
controls="$build/controls-main-window"
for f in "$cylgen" "$bare" "$controls"; do
  [ -x "$f" ] || { echo "missing $f (build the tree first)" >&2; exit 1; }
done
command -v xwininfo >/dev/null || { echo "xwininfo missing (Debian package x11-utils)" >&2; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  command -v Xvfb >/dev/null || { echo "no display and no Xvfb" >&2; exit 1; }
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$n"
  for _ in $(seq 200); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.05; done
fi
unset QT_QPA_PLATFORM

# cylgen runs from a copy in an empty folder: it starts from the fallbacks, and its Data.ini stays there.
cp "$cylgen" "$work/cylgen"

now_us() { echo "${EPOCHREALTIME/./}"; }

# Prints "<microseconds> <peak KiB>" for one start of $1 whose window has the title $2. The window counts as
# shown at the start of the first look that finds it mapped, so the figure is late by at most one look.
measure() {
  local exe=$1 title=$2 start end look pid hwm
  start=$(now_us)
  "$exe" >/dev/null 2>"$work/stderr.log" &
  pid=$!
  while :; do
    look=$(now_us)
    if xwininfo -name "$title" 2>/dev/null | grep IsViewable >/dev/null; then end=$look; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then wait "$pid" 2>/dev/null || true; return 1; fi
    if [ $((look - start)) -gt 20000000 ]; then kill "$pid"; echo "$exe: no window" >&2; exit 1; fi
    # A pause between looks: back-to-back connections can make the X server refuse the program's own.
    sleep 0.005
  done
  hwm=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "$((end - start)) $hwm"
}

# Now and then Xvfb refuses a connection right after the previous program's ("could not connect to
# display"); such a start is repeated, up to three times.
measure_start() {
  local _
  for _ in 1 2 3; do
    measure "$@" && return 0
  done
  echo "$1 ended before showing its window:" >&2
  cat "$work/stderr.log" >&2
  exit 1
}

median() { sort -n | awk '{a[NR] = $1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }

declare -A time_us mem_kib
for name in bare controls cylgen; do
  case $name in
    bare) exe=$bare; title="bare main window" ;;
    controls) exe=$controls; title="controls main window" ;;
    cylgen) exe="$work/cylgen"; title="G Code Generator for Cylinders on a CNC Lathe" ;;
  esac
  measure_start "$exe" "$title" >/dev/null  # warm the file cache
  results=$(for _ in $(seq "$runs"); do measure_start "$exe" "$title"; done)
  time_us[$name]=$(echo "$results" | awk '{print $1}' | median)
  mem_kib[$name]=$(echo "$results" | awk '{print $2}' | median)
done

awk -v runs="$runs" -v bt="${time_us[bare]}" -v bm="${mem_kib[bare]}" -v ct="${time_us[cylgen]}" -v cm="${mem_kib[cylgen]}" \
    -v qt="${time_us[controls]}" -v qm="${mem_kib[controls]}" 'BEGIN {
  printf "%-18s %12s %14s   (median of %d starts, until the window is mapped)\n", "program", "start-up ms", "peak RSS KiB", runs
  printf "%-18s %12.1f %14d\n", "bare QMainWindow", bt / 1000, bm
  printf "%-18s %12.1f %14d\n", "same Qt controls", qt / 1000, qm
  printf "%-18s %12.1f %14d\n", "cylgen", ct / 1000, cm
  printf "%-18s %11.2fx %13.2fx\n", "cylgen / bare", ct / bt, cm / bm
  printf "%-18s %11.2fx %13.2fx\n", "controls / bare", qt / bt, qm / bm
  printf "%-18s %11.2fx %13.2fx\n", "cylgen / controls", ct / qt, cm / qm
}'
