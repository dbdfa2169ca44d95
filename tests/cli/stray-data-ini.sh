#!/usr/bin/env bash
# The process tests with a hostile Data.ini beside the executable they are handed, as `make run` or closing
# the window leaves one in the build folder: they must pass all the same, since they never read it.
# Usage: stray-data-ini.sh TEST_EXECUTABLE CLI_EXECUTABLE
# In a cross build CYLGEN_EMULATOR (qemu-user with its options) runs the executables.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$2" "$work/cylgen-cli" || exit 1
module="$(dirname "$2")/cylgen-cli-svg.so"
[ -e "$module" ] && { cp "$module" "$work/" || exit 1; }
printf '[Quorvel]\r\nStartpointX=77\r\nRoughingDOC=0\r\nNumberofHeaderLines=1\r\nHeaderLine0=stray\r\n' >"$work/Data.ini"
CYLGEN_CLI="$work/cylgen-cli" ${CYLGEN_EMULATOR:-} "$1" --gtest_filter='CliProcess.*:CliSvg.*' --gtest_brief=1
