#!/usr/bin/env bash
# `make windows`: cylgen.exe and cylgen-cli.exe cross-built for 64-bit Windows (the preset `windows`, in
# build-windows/) against the Qt that tools/windows-qt.sh builds once (and builds now when it is not cached
# yet), packed into one zip.
#
#   tools/windows-build.sh JOBS ZIP [CMAKE_ARG...]
set -euo pipefail
jobs=$1 zip=$2
shift 2
cd "$(dirname "$0")/.."
# Qt's toolchain file, which the preset takes from there, loads the MinGW one it was built with and points
# the build at that Qt.
CYLGEN_WINDOWS_QT=$(tools/windows-qt.sh | tail -1)
export CYLGEN_WINDOWS_QT
cmake --preset windows "$@"
cmake --build --preset windows -j "$jobs"
tools/windows-package.sh build-windows "$CYLGEN_WINDOWS_QT" "$zip"
