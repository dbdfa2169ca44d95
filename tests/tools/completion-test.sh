#!/usr/bin/env bash
# The bash completion of cylgen-cli offers exactly the options of its --help and, after --set, exactly the keys
# that --help lists (the keys the settings read), each of which cylgen-cli takes.
# Usage: completion-test.sh COMPLETION_SCRIPT CYLGEN_CLI
# In a cross build CYLGEN_EMULATOR (qemu-user with its options) runs the executables.
set -u
script=$1 exe=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
# shellcheck source=/dev/null
source "$script" || fail "cannot source $script"
complete -p cylgen-cli >/dev/null 2>&1 || fail "$script registers no completion for cylgen-cli"

offered() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _cylgen_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
help=$(${CYLGEN_EMULATOR:-} "$exe" --help) || fail "$exe --help failed"

# The options' own lines of --help: "  -h, --help ..." and "      --settings FILE ...".
help_options=$(printf '%s\n' "$help" | sed -nE 's/^ +(-[A-Za-z], )?(--[a-z][a-z-]*).*/\2/p' | sort -u)
[ "$(offered cylgen-cli --)" = "$help_options" ] || fail "options offered: $(offered cylgen-cli --)"

# The keys paragraph of --help: numbered header and footer lines become their stems.
help_keys=$(printf '%s\n' "$help" | sed -n '/^Keys:/,/^$/p' | sed 's/^Keys://; s/(.*)//' | tr ', ' '\n' \
  | grep -E '^[A-Za-z]+[0-9]*$' | sed -E 's/^(HeaderLine|FooterLine)[0-9]+$/\1/' | sort -u)
[ "$(echo "$help_keys" | wc -l)" -ge 21 ] || fail "keys in --help: $help_keys"
offered_keys=$(offered cylgen-cli --set "" | sed 's/=$//' | sort -u)
if [ "$offered_keys" != "$help_keys" ]; then
  diff <(echo "$help_keys") <(echo "$offered_keys") >&2
  fail "keys offered after --set differ from --help's (< --help, > offered)"
fi
for key in $offered_keys; do
  case $key in HeaderLine | FooterLine) key+=0 ;; esac
  ${CYLGEN_EMULATOR:-} "$exe" --settings - --set "$key=1" --output /dev/null </dev/null 2>/dev/null || fail "cylgen-cli refuses --set $key=1"
done

[ "$(offered cylgen-cli --set FinishD)" = "FinishDOC=" ] || fail "--set FinishD: $(offered cylgen-cli --set FinishD)"
[ "$(offered cylgen-cli --set Fin | tr '\n' ' ')" = "FinishDOC= FinishFeedrate= FinishSpeed= " ] \
  || fail "--set Fin: $(offered cylgen-cli --set Fin)"
[ "$(offered cylgen-cli --dec = "" | tr '\n' ' ')" = ", . " ] || fail "--dec=: $(offered cylgen-cli --dec = "")"
echo ok
