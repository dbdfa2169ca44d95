#!/usr/bin/env bash
# An installed copy run by an ordinary user for the first time: installed into a prefix of root's, started as
# nobody with a fresh, empty home and no settings file anywhere. Closing it (SIGTERM, as the session's end
# does) saves the settings in ~/.config/cylgen, a folder made for the user alone; a home the user cannot write
# ends the window at once with the reason on standard error and exit status 1. cylgen-cli with an unusable
# home still reads the file beside the executable, and says why the home is not used.
# Usage: installed-settings-test.sh CMAKE BUILD_DIR
set -u
cmake=$1 build=$2
work=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
chmod 755 "$work"
"$cmake" --install "$build" --prefix "$work/prefix" >/dev/null || fail "cmake --install"
bin=$work/prefix/bin
{ [ -x "$bin/cylgen" ] && [ -x "$bin/cylgen-cli" ]; } || fail "nothing installed in $bin"
[ -e "$bin/Data.ini" ] && fail "the install left a Data.ini"
as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }

# Starts the window as nobody with the home $1 (QT_QPA_PLATFORM offscreen), sends $2 once it has taken the
# signal, and leaves its exit status in $status (124 when it did not end within 20 seconds).
window() {
  local home=$1 sig=$2 caught
  env -i PATH=/usr/bin:/bin HOME="$home" QT_QPA_PLATFORM=offscreen \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$bin/cylgen" >"$work/out" 2>"$work/err" &
  pid=$!
  # The handler is in place once the window runs: SigCgt holds SIGTERM (15).
  for _ in $(seq 300); do
    caught=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null)
    [ -n "$caught" ] && (( (0x$caught >> 14) & 1 )) && break
    sleep 0.1
  done
  kill -"$sig" "$pid"
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"; wait "$pid"; pid=; status=124; return
  fi
  wait "$pid"; status=$?; pid=
}

# A new user: the folder is made, 0700, and the inputs the window showed (the fallbacks) are saved.
mkdir "$work/home" && chown nobody:nogroup "$work/home"
window "$work/home" TERM
[ "$status" = 0 ] || fail "the first close ended with $status: $(cat "$work/err")"
grep -q 'Unable to write' "$work/err" && fail "the first close could not save: $(cat "$work/err")"
ini=$work/home/.config/cylgen/Data.ini
[ -f "$ini" ] || fail "no $ini after the first close"
for folder in "$work/home/.config" "$work/home/.config/cylgen"; do
  [ "$(stat -c %a "$folder")" = 700 ] || fail "$folder has mode $(stat -c %a "$folder")"
  [ "$(stat -c %U "$folder")" = nobody ] || fail "$folder belongs to $(stat -c %U "$folder")"
done
expected=$(printf '[Quorvel]\r\nNumberLines=0\r\nLineNumberIncrement=10\r\nUnits=0\r\nMeasurementMode=0\r\nFeedRateMode=0\r\nWaypoint=0\r\nWaypointX=0.0\r\nWaypointZ=0.0\r\nStartpointX=0.0\r\nStartpointZ=0.0\r\nEndpointX=0.0\r\nEndpointZ=0.0\r\nClearanceX=1.0\r\nClearanceZ=1.0\r\nFeedrate=1.0\r\nRoughingDOC=0.5\r\nFinishDOC=0.05\r\nNumberofHeaderLines=0\r\nNumberofFooterLines=0\r\n' | od -c)
[ "$(od -c <"$ini")" = "$expected" ] || fail "the first save wrote: $(cat -A "$ini")"
# The next session starts from it and saves what it shows, now with the user's own inputs.
sed -i 's/^StartpointX=0.0\r$/StartpointX=50\r/' "$ini"
window "$work/home" HUP
[ "$status" = 0 ] || fail "the second close ended with $status: $(cat "$work/err")"
grep -q $'^StartpointX=50\r$' "$ini" || fail "the second save lost the input: $(cat -A "$ini")"

# A home the user cannot write: the save fails, and the window ends at once with the reason on stderr.
mkdir "$work/roothome"
window "$work/roothome" TERM
[ "$status" = 1 ] || fail "a failed save at SIGTERM ended with $status"
grep -qx "cylgen: Unable to write to $work/roothome/.config/cylgen/Data.ini. Permission denied." "$work/err" \
  || fail "standard error: $(cat "$work/err")"

# cylgen-cli with a home that does not exist reads the file beside the executable, with a warning.
printf '[Quorvel]\r\nStartpointX=50\r\nEndpointX=48\r\nEndpointZ=-30\r\n' >"$bin/Data.ini"
out=$(env -i PATH=/usr/bin:/bin HOME=/nonexistent setpriv --reuid=nobody --regid=nogroup --clear-groups \
  "$bin/cylgen-cli" 2>"$work/err") || fail "cylgen-cli ended with $?: $(cat "$work/err")"
[[ $out == "(Start Point X50.0000 Z0.0000)"* ]] || fail "cylgen-cli ignored the file beside it: ${out:0:80}"
[ "$(cat "$work/err")" = "cylgen-cli: warning: cannot keep the settings in /nonexistent/.config/cylgen: Permission denied; reading $bin/Data.ini" ] \
  || fail "cylgen-cli's standard error: $(cat "$work/err")"
echo ok
