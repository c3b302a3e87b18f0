#!/bin/sh
# tools/format.sh [--check]
# Formats every tracked C and C++ file of the tree with the root's
# .clang-format; --check changes nothing, lists the files that differ from
# their formatted text and fails when there is any.
# CLANG_FORMAT names the formatter (default: clang-format).
set -eu
cd "$(dirname "$0")/.."
formatter=${CLANG_FORMAT:-clang-format}
check=false
case ${1:-} in
--check) check=true ;;
"") ;;
*)
    echo "usage: tools/format.sh [--check]" >&2
    exit 2
    ;;
esac
command -v "$formatter" >/dev/null || { echo "format: $formatter not found (Debian: clang-format)" >&2; exit 2; }

# The library's layers, the simulated firmware, the tools, the benchmarks,
# the samples, the public headers, the tests and the fuzz targets: the
# tracked files of a checkout, every file of an unpacked source tree.
folders="exports operations wmi sim tools bench samples include tests fuzz"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    files=$(git ls-files -- $folders)
else
    files=$(find $folders -type f 2>/dev/null | sort)
fi
files=$(printf '%s\n' "$files" | grep -E '\.(c|cc|cpp|cxx|h|hh|hpp)$' || true)
[ -n "$files" ] || { echo "format: no C or C++ files found" >&2; exit 2; }

if ! $check; then
    # Twice: clang-format 14 settles some declarations only on a second pass.
    printf '%s\n' "$files" | xargs "$formatter" -i --style=file
    printf '%s\n' "$files" | xargs "$formatter" -i --style=file
    exit 0
fi
unformatted=""
for file in $files; do
    "$formatter" --style=file "$file" | cmp -s - "$file" || unformatted="$unformatted $file"
done
if [ -n "$unformatted" ]; then
    echo "format: these files are not formatted (tools/format.sh formats them):" >&2
    printf '  %s\n' $unformatted >&2
    exit 1
fi
echo "format: every file is formatted ($(printf '%s\n' "$files" | wc -l) files)"
