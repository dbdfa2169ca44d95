#!/usr/bin/env bash
# Configures the source tree in fresh folders as `make run` does: without GoogleTest and benchmark, and without Qt.
# Usage: configure-test.sh SOURCE_DIR WORK_DIR CASE   (CASE: run-only, no-qt, no-qt-svg)
set -u
src=$1 work=$2 case=$3
dir="$work/configure-$case"
rm -rf "$dir"; mkdir -p "$work"
fail() { echo "FAIL ($case): $*" >&2; exit 1; }

common=(-DCYLGEN_TESTS=OFF -DCYLGEN_BENCH=OFF
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
case $case in
  run-only)  extra=() ;;
  no-qt)     extra=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON) ;;
  no-qt-svg) extra=(-DCMAKE_DISABLE_FIND_PACKAGE_Qt6Svg=ON) ;;
  *) fail "unknown case" ;;
esac

cmake -S "$src" -B "$dir" -G "Unix Makefiles" "${common[@]}" "${extra[@]}" >"$dir.out" 2>"$dir.err" \
  || { cat "$dir.out" "$dir.err" >&2; fail "configure failed"; }
targets=$(cmake --build "$dir" --target help) || fail "no target list"
has() { grep -qx "\.\.\. $1" <<<"$targets"; }

{ has programs && has cylgen-cli; } || fail "the programs target or cylgen-cli is missing"
if grep -qE '^\.\.\. (test|bench)-' <<<"$targets"; then
  fail "tests or benchmarks configured: $(grep -E '^\.\.\. (test|bench)-' <<<"$targets" | tr '\n' ' ')"
fi

note="$dir/window-not-built.txt"
case $case in
  run-only)
    { has cylgen && has cylgen-cli-svg; } || fail "the window or the picture module is missing"
    [ ! -e "$note" ] || fail "window-not-built.txt although the window is built"
    ;;
  no-qt|no-qt-svg)
    ! has cylgen || fail "cylgen configured without Qt"
    [ -f "$note" ] || fail "no window-not-built.txt"
    want="Qt6Svg"; [ "$case" = no-qt ] && want="Qt6Widgets, Qt6Gui, Qt6Svg"
    grep -q "The window (cylgen) and the --svg picture of cylgen-cli are not built: $want not found" "$note" \
      || fail "window-not-built.txt does not name $want: $(cat "$note")"
    tr -s ' \n' ' ' <"$dir.err" | grep -q "The window (cylgen) .* not built: $want not found" \
      || fail "configure printed no warning naming $want"
    ;;
esac
rm -rf "$dir" "$dir.out" "$dir.err"
echo "ok ($case)"
