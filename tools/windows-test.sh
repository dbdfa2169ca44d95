#!/usr/bin/env bash
# `make test-windows`: cylgen cross-built for 64-bit Windows with MinGW-w64, every test of that build run under
# Wine, and the programs its cylgen-cli.exe writes compared byte for byte with the Linux build's. With Qt for
# Windows cached (tools/windows-qt.sh) the build takes in the window and its tests too, and the zip's smoke test
# runs the real window under Wine and Xvfb; without it those are skipped, and said so.
#
#   tools/windows-test.sh BUILD_FOLDER LINUX_BUILD JOBS SPREAD
set -euo pipefail
build=$1 native=$2 jobs=$3 spread=$4
cd "$(dirname "$0")/.."
started=$(date +%s)

if tools/windows-qt.sh --check; then
  qt=$(tools/windows-qt.sh --path)
  build="$build-qt"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=OFF
else
  qt=
  echo "test-windows: Qt for Windows is not built on this machine, so the window's Windows build, its tests and" \
    "the zip's smoke test are SKIPPED; the Qt-free part is built and tested. (tools/windows-qt.sh builds that Qt" \
    "once, in 35-70 minutes, and caches it.)"
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCYLGEN_CORE_ONLY=ON -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=OFF
fi
cmake --build "$build" -j "$jobs"

# A Wine prefix of the build's own; its server and first boot started once, so each test starts in a blink.
export WINEPREFIX="$PWD/$build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The window's tests draw offscreen (Wine hands no QT_ variable on, only WINEQT_ ones), and find Qt's DLLs.
export WINEQT_QPA_PLATFORM=offscreen WINEQT_FORCE_STDERR_LOGGING=1
if [ -n "$qt" ]; then
  gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
  export WINEPATH="Z:${qt//\//\\}\\bin;Z:${gcc_dir//\//\\};Z:\\usr\\x86_64-w64-mingw32\\lib"
fi
mkdir -p "$WINEPREFIX"
wineserver -p </dev/null >/dev/null 2>&1 &
wineboot -i </dev/null >/dev/null 2>&1
trap 'wineserver -k 2>/dev/null || true' EXIT

(cd "$build" && ctest --output-on-failure -j "$jobs")

cmake --build "$native" -j "$jobs" --target cylgen-cli cylgen-settings-spread
tools/compare-programs.sh "$native" "$spread" 20261216 wine "$build/cylgen-cli.exe"

if [ -n "$qt" ]; then
  cmake --build "$build" -j "$jobs" --target programs
  tools/windows-package.sh "$build" "$qt" "$build/cylgen-windows-x64.zip"
  wineserver -k 2>/dev/null || true
  tools/windows-smoke.sh "$build/cylgen-windows-x64.zip" "$native/cylgen-cli"
fi
echo "test-windows: done in $(( $(date +%s) - started )) s"
