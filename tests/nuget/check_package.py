#!/usr/bin/env python3
"""Checks the two NuGet packages that make_nupkg.sh wrote.

    check_package.py FEED VERSION SOURCE_DIR

For each package: the entries and their order (the nuspec, the files sorted,
the OPC parts), every entry at one time, the OPC parts pointing at what is
there, the nuspec's fields (its release notes those of CHANGELOG.md, its readme the
package's README.md), the PE machine of each native DLL (0x14c under
win-x86, 0x8664 under win-x64) and that the assembly is a .NET Standard 2.0
one. And that VelmSim.cs imports every control function of velmsim.h.
"""
import os
import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

NUSPEC = "{http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd}"
MACHINES = {"win-x86": 0x14C, "win-x64": 0x8664}
faults = []


def expect(condition, what):
    if not condition:
        faults.append(what)


def machine(data):
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    return struct.unpack_from("<H", data, offset + 4)[0] if data[offset:offset + 4] == b"PE\0\0" else None


def changelog_notes(source, version):
    """The text of CHANGELOG.md's section of version (or [Unreleased] without one)."""
    sections = re.split(r"^## \[([^\]]+)\][^\n]*\n", open(os.path.join(source, "CHANGELOG.md"), encoding="utf-8").read(),
                        flags=re.M)
    found = dict(zip(sections[1::2], sections[2::2]))
    return (found.get(version) or found.get("Unreleased") or "").strip()


def check(feed, package_id, version, files, native_names, notes):
    path = os.path.join(feed, "%s.%s.nupkg" % (package_id, version))
    if not os.path.isfile(path):
        faults.append(path + " is missing")
        return
    archive = zipfile.ZipFile(path)
    names = archive.namelist()
    what = package_id + ": "
    expect(names[0] == package_id + ".nuspec", what + "the nuspec is not the first entry")
    expect(names[1:len(files) + 1] == sorted(files), what + "files %s, expected %s" % (names[1:-3], sorted(files)))
    expect(len(names) == len(files) + 4 and names[-3] == "_rels/.rels" and names[-1] == "[Content_Types].xml"
           and re.fullmatch(r"package/services/metadata/core-properties/[0-9a-f]{32}\.psmdcp", names[-2]) is not None,
           what + "the OPC parts are not the last entries: %s" % names[len(files) + 1:])
    expect(len({info.date_time for info in archive.infolist()}) == 1, what + "the entries differ in time")

    rels = archive.read("_rels/.rels").decode()
    for target in re.findall(r'Target="/([^"]+)"', rels):
        expect(target in names, what + "_rels/.rels points at " + target + ", which is not there")
    types = archive.read("[Content_Types].xml").decode()
    for extension in {n.rsplit(".", 1)[-1] for n in names if "." in n.rsplit("/", 1)[-1]}:
        expect('Extension="%s"' % extension in types, what + "no content type for ." + extension)

    meta = ElementTree.fromstring(archive.read(names[0])).find(NUSPEC + "metadata")
    field = lambda name: (meta.findtext(NUSPEC + name) or "").strip()
    expect(field("id") == package_id, what + "nuspec id " + field("id"))
    expect(field("version") == version, what + "nuspec version " + field("version") + ", the project's is " + version)
    license_element = meta.find(NUSPEC + "license")
    expect(license_element is not None and license_element.get("type") == "expression" and license_element.text == "MIT",
           what + "no MIT licence expression")
    expect(len(field("description")) > 40 and field("authors"), what + "no description or authors")
    repository = meta.find(NUSPEC + "repository")
    expect(repository is not None and repository.get("type") == "git", what + "no git repository element")
    if repository is not None and repository.get("commit") is not None:
        expect(re.fullmatch(r"[0-9a-f]{40}", repository.get("commit")), what + "repository commit " + repository.get("commit"))
    expect(notes and field("releaseNotes") == notes, what + "the release notes are not CHANGELOG.md's for " + version)
    expect(field("readme") == "README.md" and "README.md" in names and len(archive.read("README.md")) > 200,
           what + "no readme README.md in the package")
    group = meta.find(NUSPEC + "dependencies/" + NUSPEC + "group")
    expect(group is not None and group.get("targetFramework") == ".NETStandard2.0", what + "no .NETStandard2.0 group")

    for runtime, wanted in MACHINES.items():
        for name in native_names:
            entry = "runtimes/%s/native/%s" % (runtime, name)
            if entry in names:
                found = machine(archive.read(entry))
                expect(found == wanted, what + "%s is for machine %s, expected 0x%x" % (entry, found, wanted))
    assembly = archive.read("lib/netstandard2.0/%s.dll" % package_id)
    expect(b"netstandard" in assembly and b"mscorlib" not in assembly,
           what + "the assembly does not reference netstandard alone")
    expect(b".NETStandard,Version=v2.0" in assembly, what + "the assembly does not say it targets .NET Standard 2.0")


def check_simulator_binding(source):
    header = open(os.path.join(source, "sim", "velmsim.h")).read()
    functions = set(re.findall(r"VELMSIM_API \w+ \*?(VelmSim_\w+)\(", header))
    imported = set(re.findall(r"static extern [\w.]+ (VelmSim_\w+)\(", open(os.path.join(source, "bindings", "VelmSim.cs")).read()))
    expect(functions and functions == imported, "VelmSim.cs: missing %s, extra %s" %
           (sorted(functions - imported), sorted(imported - functions)))


def main():
    feed, version, source = sys.argv[1:4]
    runtimes = lambda *names: ["runtimes/%s/native/%s" % (r, n) for r in MACHINES for n in names]
    notes = changelog_notes(source, version)
    check(feed, "VelmWmi", version,
          runtimes("VELM_WMI.dll") + ["README.md", "lib/netstandard2.0/VelmWmi.dll", "lib/netstandard2.0/VelmWmi.xml",
                                      "build/VelmWmi.targets"], ["VELM_WMI.dll"], notes)
    check(feed, "VelmWmi.Simulator", version,
          runtimes("velmsim.dll", "velmsim.manifest")
          + ["README.md", "lib/netstandard2.0/VelmWmi.Simulator.dll", "lib/netstandard2.0/VelmWmi.Simulator.xml",
             "build/VelmWmi.Simulator.targets"], ["velmsim.dll"], notes)
    check_simulator_binding(source)
    for fault in faults:
        print("package: " + fault, file=sys.stderr)
    if not faults:
        print("package: both packages have the layout, metadata and machines expected")
    return 1 if faults else 0


sys.exit(main())
