#!/usr/bin/env bash
# tools/install-deps.sh against stand-ins for id, sudo, apt-get and dpkg-query: what it installs, for which list,
# and whether it goes through sudo, which it names before sudo can ask for a password.
# Usage: install-deps-test.sh SOURCE_DIR WORK_DIR
set -u
src=$1 work=$2/install-deps-test
rm -rf "$work"; mkdir -p "$work/bin"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "$FAKE_UID"
STUB
cat >"$work/bin/sudo" <<'STUB'
#!/bin/sh
echo "[sudo] $*"
exec "$@"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "[apt-get] $*"
STUB
cat >"$work/bin/dpkg-query" <<'STUB'
#!/bin/sh
for pkg; do :; done
grep -qx "$pkg" "$FAKE_MISSING" && exit 1
printf 'install ok installed'
STUB
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
case $1 in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo armhf ;;
  *) echo "[dpkg] $*" ;;
esac
STUB
chmod +x "$work/bin/"*

# uid, lists, packages not installed, then what must be printed, in this order (| separates the lines).
run_case() {
  local uid=$1 lists=$2 missing=$3 want=$4
  local -a names packages
  read -ra names <<<"$lists"
  read -ra packages <<<"$missing"
  printf '%s\n' "${packages[@]}" >"$work/missing"
  local out
  out=$(FAKE_UID=$uid FAKE_MISSING="$work/missing" PATH="$work/bin:/usr/bin:/bin" \
        bash "$src/tools/install-deps.sh" "${names[@]}" 2>&1)
  local rc=$?
  [ $rc -eq 0 ] || fail "uid $uid, lists '$lists', missing '$missing': exit $rc: $out"
  local got
  got=$(grep -E '^\[|^  ' <<<"$out" | tr '\n' '|')
  [ "$got" = "$want" ] || fail "uid $uid, lists '$lists', missing '$missing':
  want: $want
  got:  $got
  output: $out"
}

apt="env DEBIAN_FRONTEND=noninteractive apt-get"
# Everything there: nothing happens, not even sudo.
run_case 1000 "run test" "" ""
# A package only the tests need is not installed for `make run`.
run_case 1000 "run" "libgtest-dev" ""
# What only the cross builds, the fuzzers and the benchmarks' X server need is not installed for `make test`.
run_case 1000 "run test" "g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user libicu-dev:arm64 clang xvfb" ""
# Each of those targets installs its own.
run_case 0 "arm64" "g++-aarch64-linux-gnu qemu-user" \
  "  g++-aarch64-linux-gnu qemu-user|[apt-get] update -qq|[apt-get] install -y -qq --no-install-recommends g++-aarch64-linux-gnu qemu-user|"
run_case 0 "fuzz" "clang" "  clang|[apt-get] update -qq|[apt-get] install -y -qq --no-install-recommends clang|"
run_case 0 "bench" "xvfb" "  xvfb|[apt-get] update -qq|[apt-get] install -y -qq --no-install-recommends xvfb|"
# An ordinary user: the packages are named first, then installed through sudo.
run_case 1000 "run test" "qt6-svg-dev libgtest-dev" \
  "  qt6-svg-dev libgtest-dev|[sudo] $apt update -qq|[apt-get] update -qq|[sudo] $apt install -y -qq --no-install-recommends qt6-svg-dev libgtest-dev|[apt-get] install -y -qq --no-install-recommends qt6-svg-dev libgtest-dev|"
# Root: apt-get directly.
run_case 0 "run" "cmake" \
  "  cmake|[apt-get] update -qq|[apt-get] install -y -qq --no-install-recommends cmake|"
# A multiarch package: its architecture is added once, before the update; one dpkg knows already is not.
run_case 0 "arm64 armhf" "libicu-dev:arm64 libgtest-dev:arm64 libgtest-dev:armhf" \
  "  libicu-dev:arm64 libgtest-dev:arm64 libgtest-dev:armhf|[dpkg] --add-architecture arm64|[apt-get] update -qq|[apt-get] install -y -qq --no-install-recommends libicu-dev:arm64 libgtest-dev:arm64 libgtest-dev:armhf|"

rm -rf "$work"
[ $failures -eq 0 ] && echo ok
exit $((failures > 0))
