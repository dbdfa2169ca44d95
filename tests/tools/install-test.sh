#!/usr/bin/env bash
# `cmake --install BUILD --prefix DIR` as the README shows it: the programs land under DIR, stripped, and the
# installed cylgen-cli finds its picture module there.
# Usage: install-test.sh BUILD_DIR WORK_DIR
# In a cross build CYLGEN_EMULATOR (qemu-user with its options) runs the executables.
set -u
build=$1 work=$2/install-test
rm -rf "$work"; mkdir -p "$work"
prefix="$work/prefix with space"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 || { cat "$work/install.log" >&2; fail "install failed"; }

programs=("$prefix/bin/cylgen-cli")
[ -e "$build/cylgen" ] && programs+=("$prefix/bin/cylgen")
module=$(find "$prefix" -name 'cylgen-cli-svg*' -type f)
[ -e "$build/cylgen-cli-svg.so" ] && { [ -n "$module" ] || fail "picture module not installed"; programs+=("$module"); }
for f in "${programs[@]}"; do
  [ -x "$f" ] || [ -f "$f" ] || fail "$f not installed"
  if readelf -S "$f" | grep -qE '\.(symtab|debug_info)\b'; then
    fail "$f is not stripped"
  fi
done

# The manual pages and the bash completion come with the programs.
pages=("$prefix/share/man/man1/cylgen-cli.1")
[ -e "$build/cylgen" ] && pages+=("$prefix/share/man/man1/cylgen.1")
for f in "${pages[@]}" "$prefix/share/bash-completion/completions/cylgen-cli"; do
  [ -f "$f" ] || fail "$f not installed"
done
LC_ALL=C MANPATH="$prefix/share/man" man cylgen-cli 2>/dev/null | grep -q -- '--write-settings' \
  || fail "man cylgen-cli does not find the installed page"

job=(--set StartpointX=50 --set EndpointX=48 --set EndpointZ=-30)
${CYLGEN_EMULATOR:-} "$prefix/bin/cylgen-cli" "${job[@]}" --output "$work/example.nc" \
  || fail "installed cylgen-cli failed"
grep -q '^G00 X51.0000 Z1.0000' "$work/example.nc" || fail "installed cylgen-cli wrote another program"
if [ -n "$module" ]; then
  ${CYLGEN_EMULATOR:-} "$prefix/bin/cylgen-cli" "${job[@]}" --output "$work/example.nc" \
    --svg "$work/example.svg" || fail "installed cylgen-cli cannot draw"
  grep -q '<svg' "$work/example.svg" || fail "no picture"
fi
rm -rf "$work"
echo ok
