#!/usr/bin/env bash
# The checks of `make lint` and the formatting of `make format`, over our own files only.
# Usage: tools/lint.sh format            rewrite every C++ source and header as .clang-format lays it out
#        tools/lint.sh format-check      fail, naming the files, when one is not laid out so
#        tools/lint.sh tidy BUILD JOBS   clang-tidy (.clang-tidy) on every source of BUILD/compile_commands.json
#                                        in the tree, and on our headers they include
#        tools/lint.sh shell             shellcheck on every shell script
# Generated files (moc output, configured headers) live in build folders and are never looked at.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# The tracked files (any file outside git's view, such as a build folder, is not ours); a copy without git
# takes the files outside build folders.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -z
  else
    find . -path './build*' -prune -o -path ./.git -prune -o -type f -printf '%P\0'
  fi
}

cxx_files() { files | grep -zE '\.(cpp|h)$' || true; }

# Scripts by name (.sh, the bash completion) or by their first line (.ci/run).
shell_files() {
  files | while IFS= read -r -d '' f; do
    case ${f##*/} in
      *.sh | *.bash) printf '%s\0' "$f" ;;
      *.*) ;;
      *) if head -n 1 "$f" 2>/dev/null | grep -qE '^#!.*\b(ba)?sh\b'; then printf '%s\0' "$f"; fi ;;
    esac
  done
}

case ${1:-} in
  format)
    cxx_files | xargs -0 clang-format -i
    ;;
  format-check)
    # One line a file, not every line that differs; `clang-format --dry-run FILE` shows those.
    bad=0
    while IFS= read -r -d '' f; do
      if ! clang-format --dry-run --Werror "$f" 2>/dev/null; then
        echo "$f: not laid out as .clang-format says" >&2
        bad=$((bad + 1))
      fi
    done < <(cxx_files)
    if [ $bad -gt 0 ]; then
      echo "$bad files to lay out: make format" >&2
      exit 1
    fi
    ;;
  tidy)
    build=${2:?usage: $0 tidy BUILD JOBS} jobs=${3:-2}
    db=$build/compile_commands.json
    [ -f "$db" ] || { echo "$0: no $db: configure the build folder first" >&2; exit 2; }
    build_abs=$(cd "$build" && pwd)
    # Each source of ours once (the generator's sources are built twice, with either arithmetic).
    # The test of the software arithmetic against GCC's own quadruple precision (strfromf128) is GCC's alone:
    # clang's view of the C library does not declare it.
    mapfile -t sources < <(sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$db" | grep "^$root/" \
      | grep -v "^$build_abs/" | grep -v "^$root/tests/generator/ExtendedDiffTest.cpp$" | sort -u)
    [ ${#sources[@]} -gt 0 ] || { echo "$0: no sources of $root in $db" >&2; exit 2; }
    headers="^$root/(base|generator|settings|toolpath|preview|ui|cli|tests|bench|fuzz)/"
    # GCC's warning options that clang does not know are not findings; "N warnings generated" (in Qt's and
    # the system's headers, which are not shown) is noise.
    printf '%s\n' "${sources[@]}" | xargs -P "$jobs" -n 1 clang-tidy -p "$build" --quiet \
      --header-filter="$headers" --extra-arg=-Wno-unknown-warning-option 2> >(grep -v ' warnings\{0,1\} generated\.$' >&2)
    ;;
  shell)
    shell_files | xargs -0 shellcheck
    ;;
  *)
    echo "usage: $0 format | format-check | tidy BUILD JOBS | shell" >&2
    exit 2
    ;;
esac
