#!/usr/bin/env bash
# Packs the Windows build into one zip that runs where it is unzipped: cylgen.exe, cylgen-cli.exe, the DLLs
# they load (Qt's and MinGW's runtime, found by following the executables' imports), the Qt plugins for the
# windows platform and its style, and README.txt. Everything stripped.
#
#   tools/windows-package.sh BUILD_FOLDER QT_FOLDER ZIP
set -euo pipefail
build=$1 qt=$2 zip=$3
here=$(cd "$(dirname "$0")/.." && pwd)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
name=cylgen-windows-x64
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
out="$stage/$name"
mkdir -p "$out/platforms" "$out/styles"
cp "$build/cylgen.exe" "$build/cylgen-cli.exe" "$out/"
cp "$qt/plugins/platforms/qwindows.dll" "$out/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$out/styles/"

# The DLLs a file imports that are ours to ship (Windows' own are left out), and theirs in turn.
gcc_dir=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-libgcc-file-name)")
search=("$qt/bin" "$gcc_dir" /usr/x86_64-w64-mingw32/lib)
imports() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
pending=("$out"/*.exe "$out"/platforms/*.dll "$out"/styles/*.dll)
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    [ -e "$out/$dll" ] && continue
    for dir in "${search[@]}"; do
      if [ -f "$dir/$dll" ]; then
        cp "$dir/$dll" "$out/"
        pending+=("$out/$dll")
        break
      fi
    done
  done < <(imports "$file")
done

find "$out" \( -name '*.exe' -o -name '*.dll' \) -exec x86_64-w64-mingw32-strip --strip-unneeded {} +
sed -e "s/@VERSION@/$version/" "$here/tools/windows/README.txt" | sed 's/$/\r/' > "$out/README.txt"
rm -f "$zip"
(cd "$stage" && zip -q -9 -r -X "$(realpath -m "$OLDPWD/$zip")" "$name")
echo "$zip: $(du -k "$zip" | cut -f1) KiB, $(find "$out" -type f | wc -l) files: $(cd "$out" && find . -type f | sort | tr '\n' ' ')"
