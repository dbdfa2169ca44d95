#!/usr/bin/env bash
# Cross-builds the Qt-free part (core, settings, toolpath model, cylgen-cli) for one ARM target with Debian's
# cross compiler, runs all its tests under qemu-user, then compares the programs the emulated cylgen-cli
# writes with the native build's, byte for byte.
#
#   tools/cross-test.sh TRIPLET QEMU BUILD_FOLDER NATIVE_BUILD JOBS SPREAD
set -euo pipefail
triplet=$1 qemu=$2 build=$3 native=$4 jobs=$5 spread=$6
cd "$(dirname "$0")/.."
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCYLGEN_CORE_ONLY=ON -DCYLGEN_TESTS=ON -DCYLGEN_BENCH=OFF
cmake --build "$build" -j "$jobs"
(cd "$build" && ctest --output-on-failure -j "$jobs")
cmake --build "$native" -j "$jobs" --target cylgen-cli cylgen-settings-spread
# The target's multiarch libraries under /, as the toolchain file's emulator runs the tests.
tools/compare-programs.sh "$native" "$spread" 20261216 "/usr/bin/$qemu" -L / "$build/cylgen-cli"
