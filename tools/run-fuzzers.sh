#!/usr/bin/env bash
# Runs every libFuzzer executable of a build folder (named fuzz-*) for a bounded time each.
set -eu
build=${1:-build-fuzz}
secs=${2:-30}
status=0
for f in "$build"/fuzz-*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus="fuzz-corpus/$name"
  mkdir -p "$corpus"
  echo "== $name (${secs}s)"
  "$f" -max_total_time="$secs" -max_len=4096 "$corpus" >"$build/$name.log" 2>&1 || { status=1; tail -50 "$build/$name.log"; }
  tail -1 "$build/$name.log"
done
exit $status
