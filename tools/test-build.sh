#!/usr/bin/env bash
# Another build of cylgen than the native one, as `make test-soft`, `make test-arm64`, `make test-armhf` and
# `make test-windows` run it: configured, built and tested through its preset in CMakePresets.json (the tests of
# a cross build run under its emulator, qemu-user or Wine), then the programs its cylgen-cli writes for the
# worked example and a seeded spread of settings files compared byte for byte with the native build's: the
# program on standard output, standard error and the exit status of every run.
#
#   tools/test-build.sh PRESET [JOBS] [SPREAD] [CMAKE_ARG...]
#
# PRESET: soft (the software extended type on x86), arm64, armhf, windows-test. SPREAD settings files (300 by
# default) besides the worked example; every third is read and written with "," as the decimal separator.
# windows-test takes in the window, its tests and the zip's smoke test when Qt for Windows is cached
# (tools/windows-qt.sh); without it they are skipped, and said so.
set -euo pipefail
preset=${1:?usage: $0 PRESET [JOBS] [SPREAD] [CMAKE_ARG...]}
jobs=${2:-$(nproc)} spread=${3:-300}
shift $(($# < 3 ? $# : 3))
cd "$(dirname "$0")/.."
started=$(date +%s)
# The spread of settings files is the same for every build, and from one run to the next.
seed=20261216
native=build

qt=
case $preset in
  soft) run=("build-$preset/cylgen-cli") ;;
  arm64) run=(/usr/bin/qemu-aarch64 -L / "build-$preset/cylgen-cli") ;;
  armhf) run=(/usr/bin/qemu-arm -L / "build-$preset/cylgen-cli") ;;
  windows-test)
    if tools/windows-qt.sh --check; then
      qt=$(tools/windows-qt.sh --path)
      preset=windows-test-qt
      export CYLGEN_WINDOWS_QT=$qt
    else
      echo "test-windows: Qt for Windows is not built on this machine, so the window's Windows build, its tests" \
        "and the zip's smoke test are SKIPPED; the Qt-free part is built and tested. (tools/windows-qt.sh builds" \
        "that Qt once, in 35-70 minutes, and caches it.)"
    fi
    run=(wine "build-$preset/cylgen-cli.exe")
    ;;
  *) echo "$0: no such build to test: $preset (soft, arm64, armhf, windows-test)" >&2; exit 2 ;;
esac
build=build-$preset

cmake --preset "$preset" "$@"
cmake --build --preset "$preset" -j "$jobs"

if [[ $preset == windows-test* ]]; then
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
fi

ctest --preset "$preset" -j "$jobs"

# The programs, against the native build's.
cmake --build --preset default -j "$jobs" --target cylgen-cli cylgen-settings-spread
work=$(mktemp -d)
trap 'rm -rf "$work"; [[ $preset != windows-test* ]] || wineserver -k 2>/dev/null || true' EXIT
"$native/cylgen-settings-spread" "$work" "$spread" "$seed"
compared=0 differ=0
for f in "$work"/*.ini; do
  i=$(basename "$f" .ini)
  sep=.
  (( 10#$i % 3 == 2 )) && sep=,
  status=0
  "$native/cylgen-cli" --settings "$f" --decimal-separator "$sep" >"$work/native.out" 2>"$work/native.err" || status=$?
  echo "exit $status" >>"$work/native.err"
  status=0
  "${run[@]}" --settings "$f" --decimal-separator "$sep" >"$work/other.out" 2>"$work/other.err" || status=$?
  echo "exit $status" >>"$work/other.err"
  compared=$((compared + 1))
  if ! cmp -s "$work/native.out" "$work/other.out" || ! cmp -s "$work/native.err" "$work/other.err"; then
    differ=$((differ + 1))
    echo "differs: settings file $i (separator $sep)"
  fi
done
echo "$preset: $compared programs compared byte for byte with the native build's, $differ differ"
[ "$differ" -eq 0 ]

if [ -n "$qt" ]; then
  cmake --build --preset "$preset" -j "$jobs" --target programs
  tools/windows-package.sh "$build" "$qt" "$build/cylgen-windows-x64.zip"
  wineserver -k 2>/dev/null || true
  tools/install-deps.sh windows-window
  tools/windows-smoke.sh "$build/cylgen-windows-x64.zip" "$native/cylgen-cli"
fi
echo "$preset: done in $(( $(date +%s) - started )) s"
