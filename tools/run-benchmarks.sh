#!/usr/bin/env bash
# Runs every benchmark executable of a build folder (named bench-*).
set -eu
build=${1:-build-bench}
status=0
for b in "$build"/bench-*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "$b" || status=1
done
exit $status
