#!/usr/bin/env bash
# Installs the Debian packages of the named lists (tools/packages-LIST.txt: `run`, `test`, `bench`, `fuzz`,
# `arm64`, `armhf`, `lint`, `pictures`, `windows`, `windows-qt`, `windows-window`) that are not installed yet.
# Does nothing, and needs no root, when everything is there. Otherwise it names the packages first, then runs
# apt-get directly as root and through sudo as anyone else.
# Usage: tools/install-deps.sh LIST...
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[ $# -gt 0 ] || { echo "usage: $0 LIST... (run, test, bench, fuzz, arm64, armhf, lint, pictures, windows, windows-qt, windows-window)" >&2; exit 2; }

missing=()
for name in "$@"; do
  list="$here/packages-$name.txt"
  [ -f "$list" ] || { echo "$0: no package list $list" >&2; exit 2; }
  while read -r pkg; do
    pkg=${pkg%%#*}; pkg=${pkg//[[:space:]]/}
    [ -z "$pkg" ] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done < "$list"
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || {
    echo "cylgen needs these Debian packages: ${missing[*]}" >&2
    echo "Install them as root (apt-get install ${missing[*]}), then run make again." >&2
    exit 1
  }
  sudo=(sudo)
fi
echo "cylgen needs these Debian packages, which are not installed yet:"
echo "  ${missing[*]}"
if [ ${#sudo[@]} -gt 0 ]; then
  echo "Installing them with sudo apt-get (sudo may ask for your password); building and running need no root."
else
  echo "Installing them with apt-get."
fi
# Multiarch packages ("libicu-dev:arm64") need their architecture known to dpkg before the update.
known=" $(dpkg --print-architecture) $(dpkg --print-foreign-architectures | tr '\n' ' ') "
for pkg in "${missing[@]}"; do
  arch=${pkg#*:}
  [ "$arch" = "$pkg" ] && continue
  if [[ "$known" != *" $arch "* ]]; then
    "${sudo[@]}" dpkg --add-architecture "$arch"
    known+="$arch "
  fi
done
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
