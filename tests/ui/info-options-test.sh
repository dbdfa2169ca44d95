#!/usr/bin/env bash
# The window's --help and --version print their text and exit at once: no display is needed, and a platform
# that cannot start (xcb without a display) is never reached. Any other start would abort or wait for a window.
# Usage: info-options-test.sh CYLGEN_EXECUTABLE VERSION
set -u
exe=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb timeout 20 "$exe" "$@"; }

for opt in --help -h --he; do
  out=$(run "$opt" 2>/tmp/info-options-err.$$) || fail "$opt: exit $?"
  [ -s /tmp/info-options-err.$$ ] && fail "$opt wrote to standard error: $(cat /tmp/info-options-err.$$)"
  [[ $out == "Usage: cylgen [--help | --version]"* ]] || fail "$opt printed: $out"
  [[ $out == *"-V, --version"* ]] || fail "$opt: no --version in the help"
done
rm -f /tmp/info-options-err.$$
for opt in --version -V --vers; do
  out=$(run "$opt") || fail "$opt: exit $?"
  [ "$out" = "cylgen $version" ] || fail "$opt printed: $out"
done
# Without them the window starts, which here (no display for xcb) fails: the options above did not start it.
run >/dev/null 2>&1 && fail "the window started without a display"
echo ok
