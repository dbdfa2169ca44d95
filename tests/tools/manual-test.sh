#!/usr/bin/env bash
# A manual page formats without a warning from man and groff, lists exactly the options that the
# program's --help lists, and names in its title the version that the program's --version prints.
# Usage: manual-test.sh PAGE EXECUTABLE
# In a cross build CYLGEN_EMULATOR (qemu-user with its options) runs the executables.
set -u
page=$1 exe=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
[ -f "$page" ] || fail "no manual page $page"

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man --warnings on $page: $warnings"

# The options named anywhere in the text: long ones, and the short ones that stand before a comma.
options() { grep -oE -- '(--[a-z][a-z-]*|(^|[[:space:]])-[A-Za-z],)' | tr -d ' ,\t' | sort -u; }
in_page=$(LC_ALL=C MANWIDTH=200 man -l "$page" 2>/dev/null | col -b | options)
read -ra emulator <<<"${CYLGEN_EMULATOR:-}"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "${emulator[@]}" "$exe" --help) || fail "$exe --help failed"
in_help=$(printf '%s\n' "$help" | options)
[ -n "$in_help" ] || fail "no options in $exe --help"
if [ "$in_page" != "$in_help" ]; then
  diff <(echo "$in_help") <(echo "$in_page") >&2
  fail "$page and --help list different options (< --help, > page)"
fi

# "cylgen-cli 1.0.0": the version is the last word; the page's title line says "cylgen 1.0.0".
version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "${emulator[@]}" "$exe" --version) \
  || fail "$exe --version failed"
version=${version##* }
[ -n "$version" ] || fail "no version from $exe --version"
title=$(grep -m 1 '^\.TH ' "$page")
[[ $title == *"\"cylgen $version\""* ]] || fail "$page's title names another version than $version: $title"
echo ok
