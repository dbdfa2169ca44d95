#!/usr/bin/env bash
# Builds Qt for 64-bit Windows from Debian's own qt6-base source package with the MinGW-w64 cross compiler, once,
# into a cache folder that every later Windows build reuses. Prints that folder's path on its last line.
#   tools/windows-qt.sh           build it when it is not cached yet (35-70 minutes on two cores)
#   tools/windows-qt.sh --path    only print where it is (or would be) cached
#   tools/windows-qt.sh --check   exit 0 when it is cached, 1 when not
# The cache is keyed by the Qt package's version, the compiler's version and a hash of the configure options, the MinGW
# toolchain file and our patches, so a change to any of them builds a new one. The source comes through a
# private sources list and private apt state under the cache folder: the system's apt setup is not touched.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cache_root=${CYLGEN_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/cylgen}
jobs=${JOBS:-$(nproc)}

# The smallest useful set: Core, Gui, Widgets, Test, the windows and offscreen platforms; third-party code bundled;
# text drawn through GDI (DirectWrite's font database needs Direct2D, which is left out).
off=(opengl vulkan dbus sql network icu printsupport concurrent xml direct2d directwrite3 system_zlib system_pcre2
  system_png system_jpeg system_freetype system_harfbuzz androiddeployqt macdeployqt windeployqt testlib_selfcover
  glib gtk3 fontconfig)
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
  -DQT_BUILD_BENCHMARKS=OFF -DINPUT_opengl=no)
for f in "${off[@]}"; do options+=("-DFEATURE_$f=OFF"); done
# Debian's source leaves out the Wintab headers: the windows platform builds without Wintab tablets (pen input
# through Windows' pointer messages stays).
shopt -s nullglob
patches=("$here"/tools/windows/qt-*.patch)

compiler=x86_64-w64-mingw32-g++-posix
cache_key() {
  local qt_version compiler_version hash
  qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null || echo none)
  compiler_version=$($compiler -dumpfullversion 2>/dev/null || echo none)
  hash=$( (printf '%s\n' "${options[@]}"; cat "$here/cmake/x86_64-w64-mingw32.cmake" "${patches[@]}") \
    | sha256sum | cut -c1-12)
  echo "$cache_root/qt-$qt_version-mingw${compiler_version%%[.-]*}posix-$hash"
}
qt_dir=$(cache_key)

case "${1:-}" in
  --path) echo "$qt_dir"; exit 0 ;;
  --check) [ -f "$qt_dir/done" ]; exit ;;
  "") ;;
  *) echo "usage: $0 [--path|--check]" >&2; exit 2 ;;
esac
if [ -f "$qt_dir/done" ]; then echo "$qt_dir"; exit 0; fi

"$here/tools/install-deps.sh" windows-qt
qt_dir=$(cache_key)
qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev)
work="$qt_dir.work"
rm -rf "$work"
mkdir -p "$work"
started=$(date +%s)

# The source, as Debian ships it (its own patches applied by dpkg-source).
apt_dir="$cache_root/apt"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
codename=$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release)
printf 'deb-src http://deb.debian.org/debian %s main\ndeb-src http://deb.debian.org/debian %s-updates main\n' \
  "$codename" "$codename" > "$apt_dir/sources.list"
apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" -qq update
(cd "$work" && apt-get "${apt_opts[@]}" -qq source --download-only "qt6-base=$qt_version")
dpkg-source --no-check -x "$work"/qt6-base_*.dsc "$work/src" >/dev/null
for p in "${patches[@]}"; do patch -d "$work/src" -p1 --quiet < "$p"; done

# Qt's own toolchain file remembers the path of the one it was built with: keep a copy inside the cache.
mkdir -p "$qt_dir"
cp "$here/cmake/x86_64-w64-mingw32.cmake" "$qt_dir/x86_64-w64-mingw32.cmake"

cmake -S "$work/src" -B "$work/build" "${options[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$qt_dir/x86_64-w64-mingw32.cmake" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" \
  -DCMAKE_INSTALL_PREFIX="$qt_dir" > "$work/configure.log"
nice cmake --build "$work/build" -j "$jobs" > "$work/build.log"
cmake --install "$work/build" > "$work/install.log"
echo "built in $(( $(date +%s) - started )) s, $(du -sh "$qt_dir" | cut -f1) installed" | tee "$qt_dir/done"
rm -rf "$work"
echo "$qt_dir"
