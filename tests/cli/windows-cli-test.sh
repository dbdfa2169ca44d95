#!/usr/bin/env bash
# cylgen-cli.exe as a user runs it, under Wine: a copy in a fresh folder without settings, file names outside
# ASCII on the command line, the program on standard output exactly as in its file (CR LF, nothing added),
# settings saved beside it and read back, the null device as settings, one file named twice refused, and --svg,
# which this build does not have.
# Usage: windows-cli-test.sh CLI_EXECUTABLE (CYLGEN_EMULATOR runs it: Wine)
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$1" "$work/cylgen-cli.exe" || exit 1
cd "$work" || exit 1
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
run() { ${CYLGEN_EMULATOR:-} ./cylgen-cli.exe "$@"; }

name='Welle Ø20 – Späne.nc'
run --set StartpointX=50 --set EndpointX=48 --set EndpointZ=-30 --output "$name" --write-settings 'Daten ä.ini' \
  >/dev/null 2>err.txt || fail "the first run: $(cat err.txt)"
[ -s "$name" ] || fail "no program in \"$name\""
[ -s 'Daten ä.ini' ] || fail "no settings in \"Daten ä.ini\""
[ ! -e Data.ini ] || fail "a Data.ini appeared beside the executable without being asked for"
run --settings 'Daten ä.ini' >stdout.nc 2>err.txt || fail "reading the saved settings: $(cat err.txt)"
cmp -s stdout.nc "$name" || fail "standard output differs from the program file"
head -c 1 stdout.nc | grep -q . || fail "nothing on standard output"
if grep -q $'\r\r' stdout.nc; then fail "a CR was added before a CR LF"; fi
if [ "$(grep -c $'\r$' stdout.nc)" != "$(wc -l <stdout.nc)" ]; then fail "a line does not end in CR LF"; fi

run --settings NUL >/dev/null 2>err.txt || fail "--settings NUL: $(cat err.txt)"
status=0
run --settings "$name" --output "$name" >/dev/null 2>err.txt || status=$?
[ "$status" = 2 ] || fail "the same file named twice: exit $status"
grep -q 'are the same file' err.txt || fail "the same file named twice: $(cat err.txt)"
status=0
run --svg p.svg >/dev/null 2>err.txt || status=$?
[ "$status" = 1 ] || fail "--svg: exit $status"
grep -q 'built without pictures' err.txt || fail "--svg: $(cat err.txt)"
[ ! -e p.svg ] || fail "--svg wrote a file"

[ "$failures" = 0 ] && echo "cylgen-cli.exe: every check passed"
[ "$failures" = 0 ]
