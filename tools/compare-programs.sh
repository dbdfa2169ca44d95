#!/usr/bin/env bash
# Compares, byte for byte, what two builds of cylgen-cli write for the worked example and a seeded spread of
# settings files: the program on standard output, standard error and the exit status of every run.
#
#   tools/compare-programs.sh REFERENCE_BUILD COUNT SEED COMMAND...
#
# REFERENCE_BUILD holds the reference cylgen-cli and cylgen-settings-spread; COMMAND runs the other
# cylgen-cli (for example under qemu-user). Every third file is read and written with "," as the separator.
set -euo pipefail
ref=$1 count=$2 seed=$3
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$ref/cylgen-settings-spread" "$work" "$count" "$seed"
compared=0 differ=0
for f in "$work"/*.ini; do
  i=$(basename "$f" .ini)
  sep=.
  (( 10#$i % 3 == 2 )) && sep=,
  status=0
  "$ref/cylgen-cli" --settings "$f" --decimal-separator "$sep" >"$work/ref.out" 2>"$work/ref.err" || status=$?
  echo "exit $status" >>"$work/ref.err"
  status=0
  "$@" --settings "$f" --decimal-separator "$sep" >"$work/other.out" 2>"$work/other.err" || status=$?
  echo "exit $status" >>"$work/other.err"
  compared=$((compared + 1))
  if ! cmp -s "$work/ref.out" "$work/other.out" || ! cmp -s "$work/ref.err" "$work/other.err"; then
    differ=$((differ + 1))
    echo "differs: settings file $i (separator $sep)"
  fi
done
echo "$compared programs compared byte for byte, $differ differ"
[ "$differ" -eq 0 ]
