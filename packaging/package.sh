#!/bin/sh
# Writes the release archives of two built trees into DIST:
#   velm_wmi-VERSION-x86.zip, velm_wmi-VERSION-x64.zip   each width's installed kit
#   velm_wmi-VERSION-symbols.zip                          the debug files of both
#   the NuGet packages (packaging/nuget/make_nupkg.sh)
#   SHA256SUMS                                            over all of them
# The same commit gives the same bytes: the archives hold their entries in a
# fixed order with the time SOURCE_DATE_EPOCH (the commit's, unless set).
#   packaging/package.sh DIST X86_BUILD X64_BUILD
set -eu
[ $# -eq 3 ] || { echo "usage: packaging/package.sh DIST X86_BUILD X64_BUILD" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
dist=$1
x86_build=$(cd "$2" && pwd)
x64_build=$(cd "$3" && pwd)
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$here" log -1 --format=%ct)}"
version=$(cat "$x86_build/version.txt")
[ "$version" = "$(cat "$x64_build/version.txt")" ] ||
    { echo "the two builds are of different versions" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
symbols="$stage/velm_wmi-$version-symbols"
mkdir -p "$dist" "$symbols"
rm -f "$dist"/velm_wmi-*.zip "$dist"/*.nupkg "$dist/SHA256SUMS"
for width in x86 x64; do
    eval build=\$${width}_build
    kit="$stage/velm_wmi-$version-$width"
    cmake --install "$build" --prefix "$kit" >/dev/null
    # Installing made the debug files of the binaries it installed.
    (cd "$kit" && find . -name '*.dll' -o -name '*.exe') | sort | while read -r binary; do
        mkdir -p "$(dirname "$symbols/$width/$binary")"
        cp "$build/symbols/$binary.debug" "$symbols/$width/$binary.debug"
    done
    python3 "$here/make_zip.py" "$dist/velm_wmi-$version-$width.zip" "$kit"
done
sed "s/@VERSION@/$version/" "$here/symbols-README.md" >"$symbols/README.md"
cp "$here/../LICENSE" "$symbols/"
python3 "$here/make_zip.py" "$dist/velm_wmi-$version-symbols.zip" "$symbols"

nupkg="$here/nuget/make_nupkg.sh"
if [ -x "$nupkg" ]; then
    "$nupkg" "$x86_build" "$x64_build" "$dist"
elif [ -f "$nupkg" ]; then
    bash "$nupkg" "$x86_build" "$x64_build" "$dist"
else
    echo "package: no packaging/nuget/make_nupkg.sh, so no NuGet packages" >&2
fi
(cd "$dist" && LC_ALL=C ls velm_wmi-"$version"-*.zip *.nupkg 2>/dev/null | xargs sha256sum >SHA256SUMS)
echo "== $dist:"
(cd "$dist" && ls -l)
