#!/usr/bin/env bash
# `make windows`: cylgen.exe and cylgen-cli.exe cross-built for 64-bit Windows against the Qt that
# tools/windows-qt.sh builds once (and builds now when it is not cached yet), packed into one zip.
#
#   tools/windows-build.sh BUILD_FOLDER JOBS ZIP
set -euo pipefail
build=$1 jobs=$2 zip=$3
cd "$(dirname "$0")/.."
qt=$(tools/windows-qt.sh | tail -1)
# Qt's toolchain file loads the MinGW one it was built with and points the build at that Qt.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DCYLGEN_TESTS=OFF -DCYLGEN_BENCH=OFF
cmake --build "$build" -j "$jobs" --target programs
tools/windows-package.sh "$build" "$qt" "$zip"
