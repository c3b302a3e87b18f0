#!/bin/sh
# make_nupkg.sh X86_BUILD X64_BUILD OUT_DIR
# Writes OUT_DIR/VelmWmi.VERSION.nupkg and OUT_DIR/VelmWmi.Simulator.VERSION.nupkg
# from the two builds (each built: bin/VELM_WMI.dll, bin/velmsim.dll and its
# manifest), VERSION being the CMake project version:
#   VelmWmi            runtimes/win-x86/native/VELM_WMI.dll, runtimes/win-x64/native/VELM_WMI.dll,
#                      lib/netstandard2.0/VelmWmi.dll (+ .xml), build/VelmWmi.targets, README.md
#   VelmWmi.Simulator  runtimes/win-*/native/velmsim.dll and velmsim.manifest,
#                      lib/netstandard2.0/VelmWmi.Simulator.dll (+ .xml), build/VelmWmi.Simulator.targets,
#                      README.md
# Each nuspec carries the release notes of VERSION from CHANGELOG.md.
# Each native DLL names its debug file (.gnu_debuglink), left in the build's
# symbols/ as the kit's install leaves it.
# Reproducible: the native DLLs stripped as the kit installs them, the
# assemblies given content-derived ids, the zips written in a fixed order
# with every entry at SOURCE_DATE_EPOCH (default: the time of the source's
# last commit). VELM_REPOSITORY_URL, when set, goes into the nuspec's
# repository element beside the commit.
# Needs mcs, mono (with Mono.Cecil, from mono-devel) and python3.
set -eu

[ $# -eq 3 ] || { echo "usage: $0 X86_BUILD X64_BUILD OUT_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
x86_build=$(cd "$1" && pwd)
x64_build=$(cd "$2" && pwd)
mkdir -p "$3"
out=$(cd "$3" && pwd)

fail() {
    echo "make_nupkg: $*" >&2
    exit 1
}

cache_value() {
    sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt" 2>/dev/null | head -n 1
}

version=$(cache_value "$x86_build" CMAKE_PROJECT_VERSION)
[ -n "$version" ] ||
    version=$(tr '\n' ' ' <"$source_dir/CMakeLists.txt" |
        sed -n 's/.*project([^)]*VERSION[[:space:]]*\([0-9][0-9.]*\).*/\1/p')
[ -n "$version" ] || fail "no project version in $x86_build/CMakeCache.txt or CMakeLists.txt"
other_version=$(cache_value "$x64_build" CMAKE_PROJECT_VERSION)
[ -z "$other_version" ] || [ "$other_version" = "$version" ] ||
    fail "the builds are of different versions: $version (x86), $other_version (x64)"

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH # strip stamps the PE header with it instead of the time of stripping
commit=$(git -C "$source_dir" rev-parse HEAD 2>/dev/null || true)
repository="<repository type=\"git\"${VELM_REPOSITORY_URL:+ url=\"$VELM_REPOSITORY_URL\"}${commit:+ commit=\"$commit\"} />"

# The .NET Framework 4.7.2 reference assemblies and the .NET Standard facade beside them (mono-devel).
api=/usr/lib/mono/4.7.2-api
netstandard=$api/Facades/netstandard.dll
cecil=$(ls -d /usr/lib/mono/gac/Mono.Cecil/0.11.* 2>/dev/null | tail -n 1)
[ -f "$netstandard" ] || fail "$netstandard is missing (apt-get install mono-devel)"
[ -n "$cecil" ] || fail "Mono.Cecil 0.11 is missing (apt-get install mono-devel)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A build's DLL, checked for its machine and stripped into the package as the
# kit installs it into FOLDER (bin or sim): with the same debug link, to the
# same debug file in the build's symbols/, which the release's symbols archive
# holds for both.
native() {
    build=$1 name=$2 machine=$3 destination=$4 folder=$5
    image="$build/bin/$name"
    [ -f "$image" ] || fail "$image is missing: build $build first"
    found=$(python3 "$here/nupkg.py" machine "$image")
    [ "$found" = "$machine" ] || fail "$image is for machine $found, expected $machine"
    mkdir -p "$destination"
    strip=$(cache_value "$build" CMAKE_STRIP)
    objcopy=$(cache_value "$build" CMAKE_OBJCOPY)
    if [ -z "$strip" ]; then
        cp "$image" "$destination/$name"
        return
    fi
    "$strip" --strip-all -o "$destination/$name" "$image"
    [ -n "$objcopy" ] || return 0
    symbols="$build/symbols/$folder"
    mkdir -p "$symbols"
    # Under a name of its own, then renamed: an install may write the same file at the same time.
    SOURCE_DATE_EPOCH=0 "$objcopy" --only-keep-debug "$image" "$symbols/$name.debug.$$"
    mv -f "$symbols/$name.debug.$$" "$symbols/$name.debug"
    "$objcopy" "--add-gnu-debuglink=$symbols/$name.debug" "$destination/$name"
}

mcs -nologo -warnaserror "-r:$cecil/Mono.Cecil.dll" "-out:$work/Retarget.exe" "$here/Retarget.cs"

# An assembly from the binding's sources: compiled against the reference
# assemblies, then pointed at netstandard (Retarget.cs says why).
assembly() {
    name=$1 title=$2 destination=$3
    shift 3
    mkdir -p "$work/$name" "$destination"
    cat >"$work/$name/AssemblyInfo.cs" <<EOF
using System.Reflection;
[assembly: AssemblyTitle("$title")]
[assembly: AssemblyProduct("VELM_WMI")]
[assembly: AssemblyVersion("$version.0")]
[assembly: AssemblyFileVersion("$version.0")]
[assembly: AssemblyInformationalVersion("$version")]
[assembly: System.Runtime.Versioning.TargetFramework(".NETStandard,Version=v2.0", FrameworkDisplayName = "")]
EOF
    mcs -nologo -warnaserror -noconfig -nostdlib -optimize+ -target:library \
        "-r:$api/mscorlib.dll" "-r:$api/System.dll" "-r:$api/System.Core.dll" \
        "-doc:$destination/$name.xml" "-out:$work/$name/$name.dll" "$work/$name/AssemblyInfo.cs" "$@"
    MONO_PATH="$cecil" mono "$work/Retarget.exe" "$work/$name/$name.dll" "$netstandard" "$destination/$name.dll"
}

# The package's nuspec, its release notes from CHANGELOG.md, and its readme.
nuspec() {
    python3 "$here/nupkg.py" nuspec "$here/$1.metadata.xml.in" "$work/$1.nuspec" "$version" "$repository" \
        "$source_dir/CHANGELOG.md"
    cp "$here/$1.README.md" "$stage/README.md"
}

stage="$work/VelmWmi.stage"
native "$x86_build" VELM_WMI.dll 0x14c "$stage/runtimes/win-x86/native" bin
native "$x64_build" VELM_WMI.dll 0x8664 "$stage/runtimes/win-x64/native" bin
assembly VelmWmi "VELM_WMI for .NET" "$stage/lib/netstandard2.0" \
    "$source_dir/bindings/VelmWmi.cs" "$source_dir/bindings/Hardware.cs" "$source_dir/bindings/HardwareBursts.cs"
mkdir -p "$stage/build"
cp "$here/VelmWmi.targets" "$stage/build/"
nuspec VelmWmi
python3 "$here/nupkg.py" pack "$work/VelmWmi.nuspec" "$stage" "$out/VelmWmi.$version.nupkg" "$SOURCE_DATE_EPOCH"

stage="$work/VelmWmi.Simulator.stage"
for width in x86 x64; do
    if [ $width = x86 ]; then build=$x86_build machine=0x14c; else build=$x64_build machine=0x8664; fi
    native "$build" velmsim.dll $machine "$stage/runtimes/win-$width/native" sim
    cp "$build/bin/velmsim.manifest" "$stage/runtimes/win-$width/native/"
done
assembly VelmWmi.Simulator "VELM_WMI simulated firmware control" "$stage/lib/netstandard2.0" \
    "$source_dir/bindings/VelmSim.cs"
mkdir -p "$stage/build"
cp "$here/VelmWmi.Simulator.targets" "$stage/build/"
nuspec VelmWmi.Simulator
python3 "$here/nupkg.py" pack "$work/VelmWmi.Simulator.nuspec" "$stage" \
    "$out/VelmWmi.Simulator.$version.nupkg" "$SOURCE_DATE_EPOCH"

echo "make_nupkg: $out/VelmWmi.$version.nupkg, $out/VelmWmi.Simulator.$version.nupkg"
