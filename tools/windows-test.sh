#!/usr/bin/env bash
# Cross-builds the Qt-free part (core, settings, toolpath model, cylgen-cli) for 64-bit Windows with MinGW-w64,
# runs all its tests under Wine, then compares the programs that cylgen-cli.exe writes under Wine with the
# native build's, byte for byte.
#
#   tools/windows-test.sh BUILD_FOLDER NATIVE_BUILD JOBS SPREAD
#
# Wine keeps its own prefix in BUILD_FOLDER/wine. Its server runs persistently (in the foreground, so that its
# process id is ours) and the prefix is booted before the tests, so that each test starts in a fraction of a
# second instead of seconds; both are stopped by their process ids at the end.
set -euo pipefail
build=$1 native=$2 jobs=$3 spread=$4
cd "$(dirname "$0")/.."
wine=/usr/lib/wine/wine64
export WINEPREFIX=$PWD/$build/wine WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
/usr/lib/wine/wineserver64 --foreground --persistent </dev/null >/dev/null 2>&1 &
server=$!
/usr/lib/wine/wine64 wineboot </dev/null >/dev/null 2>&1 &
boot=$!
# Wine's own processes that the boot started (services, device drivers), each in a session of its own, outlive
# the server: they are found by this prefix in their environment and stopped by their ids, then the server.
stop() {
  local pid
  for pid in $(pgrep -f '^[A-Z]:.windows.' || true); do
    if tr '\0' '\n' 2>/dev/null <"/proc/$pid/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX"; then
      kill "$pid" 2>/dev/null || true
    fi
  done
  kill "$boot" "$server" 2>/dev/null || true
  wait "$boot" "$server" 2>/dev/null || true
}
trap stop EXIT
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCYLGEN_CORE_ONLY=ON -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=OFF
cmake --build "$build" -j "$jobs"
wait "$boot" || true
(cd "$build" && ctest --output-on-failure -j "$jobs")
cmake --build "$native" -j "$jobs" --target cylgen-cli cylgen-settings-spread
tools/compare-programs.sh "$native" "$spread" 20261216 "$wine" "$build/cylgen-cli.exe"
