#!/usr/bin/env python3
"""Writes a .nupkg reproducibly, its nuspec, and tells a PE image's machine.

    nupkg.py nuspec TEMPLATE OUT.nuspec VERSION REPOSITORY CHANGELOG
    nupkg.py pack NUSPEC ROOT OUT.nupkg EPOCH
    nupkg.py machine IMAGE            prints the COFF machine, e.g. 0x14c

The nuspec is the template with @VERSION@, @REPOSITORY@ (an element) and
@RELEASE_NOTES@: the CHANGELOG's section of VERSION ("## [VERSION] ..."), or
its [Unreleased] section while VERSION has none.

A .nupkg is an OPC zip: the nuspec at the top, the package's files, and the
OPC parts [Content_Types].xml, _rels/.rels and the core properties
(package/services/metadata/core-properties/NAME.psmdcp). NuGet's own pack
names the properties part and the relationships at random and stamps the
entries with the time of packing; here every name is derived from the
package id and version, the entries come in a fixed order (the nuspec, the
files sorted by path, then the OPC parts) and all carry the time EPOCH
(SOURCE_DATE_EPOCH), so the same inputs give the same bytes.
"""
import hashlib
import os
import struct
import sys
import time
import xml.etree.ElementTree as ElementTree
import zipfile

NUSPEC_NAMESPACES = ["http://schemas.microsoft.com/packaging/2013/05/nuspec.xsd",
                     "http://schemas.microsoft.com/packaging/2010/07/nuspec.xsd"]
CONTENT_TYPES = {"rels": "application/vnd.openxmlformats-package.relationships+xml",
                 "psmdcp": "application/vnd.openxmlformats-package.core-properties+xml"}
ZIP_EPOCH_MIN = 315532800  # 1980-01-01, the first time a zip entry can carry


def metadata(nuspec):
    root = ElementTree.parse(nuspec).getroot()
    for namespace in NUSPEC_NAMESPACES:
        found = root.find("{%s}metadata" % namespace)
        if found is not None:
            return {child.tag.split("}")[1]: (child.text or "").strip() for child in found}
    sys.exit("nupkg: %s has no nuspec metadata" % nuspec)


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def release_notes(changelog, version):
    sections, current = {}, None
    for line in open(changelog, encoding="utf-8").read().splitlines():
        if line.startswith("## ["):
            current = line[4:line.index("]")]
            sections[current] = []
        elif current is not None:
            sections[current].append(line)
    notes = "\n".join(sections.get(version) or sections.get("Unreleased") or []).strip()
    if not notes:
        sys.exit("nupkg: %s has no section for %s nor an [Unreleased] one with notes" % (changelog, version))
    return notes


def write_nuspec(template, output, version, repository, changelog):
    text = open(template, encoding="utf-8").read()
    text = text.replace("@VERSION@", version).replace("@REPOSITORY@", repository)
    text = text.replace("@RELEASE_NOTES@", escape(release_notes(changelog, version)))
    with open(output, "w", encoding="utf-8") as nuspec:
        nuspec.write(text)


def opc_parts(meta, nuspec_name):
    digest = hashlib.sha256((meta["id"] + "/" + meta["version"]).encode()).hexdigest()
    properties = "package/services/metadata/core-properties/%s.psmdcp" % digest[:32]
    rels = ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Type="http://schemas.microsoft.com/packaging/2010/07/manifest" Target="/%s" Id="R%s" />'
            '<Relationship Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
            'core-properties" Target="/%s" Id="R%s" /></Relationships>'
            % (nuspec_name, digest[32:48].upper(), properties, digest[48:64].upper()))
    core = ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<coreProperties xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xmlns="http://schemas.openxmlformats.org/package/2006/metadata/core-properties">'
            '<dc:creator>%s</dc:creator><dc:description>%s</dc:description><dc:identifier>%s</dc:identifier>'
            '<version>%s</version><keywords>%s</keywords><lastModifiedBy>make_nupkg.sh</lastModifiedBy>'
            '</coreProperties>'
            % tuple(escape(meta.get(key, "")) for key in ("authors", "description", "id", "version", "tags")))
    return [("_rels/.rels", rels.encode()), (properties, core.encode())]


def content_types(names):
    extensions = sorted({name.rsplit(".", 1)[-1].lower() for name in names if "." in name.rsplit("/", 1)[-1]})
    defaults = "".join('<Default Extension="%s" ContentType="%s" />'
                       % (extension, CONTENT_TYPES.get(extension, "application/octet")) for extension in extensions)
    return ('<?xml version="1.0" encoding="utf-8"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">%s</Types>' % defaults).encode()


def package_files(root):
    found = []
    for directory, folders, files in os.walk(root):
        folders.sort()
        for name in files:
            path = os.path.join(directory, name)
            found.append((os.path.relpath(path, root).replace(os.sep, "/"), path))
    return sorted(found)


def pack(nuspec, root, output, epoch):
    meta = metadata(nuspec)
    nuspec_name = meta["id"] + ".nuspec"
    with open(nuspec, "rb") as source:
        entries = [(nuspec_name, source.read())]
    for name, path in package_files(root):
        with open(path, "rb") as source:
            entries.append((name, source.read()))
    entries += opc_parts(meta, nuspec_name)
    entries.append(("[Content_Types].xml", content_types([name for name, _ in entries])))
    stamp = time.gmtime(max(epoch, ZIP_EPOCH_MIN))[:6]
    partial = output + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=stamp)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.create_system = 0
            info.external_attr = 0
            archive.writestr(info, data, compresslevel=9)
    os.replace(partial, output)


def machine(image):
    with open(image, "rb") as source:
        data = source.read(65536)
    if data[:2] != b"MZ":
        sys.exit("nupkg: %s is not a PE image" % image)
    (offset,) = struct.unpack_from("<I", data, 0x3C)
    if data[offset:offset + 4] != b"PE\0\0":
        sys.exit("nupkg: %s is not a PE image" % image)
    (value,) = struct.unpack_from("<H", data, offset + 4)
    return value


def main():
    if len(sys.argv) == 7 and sys.argv[1] == "nuspec":
        write_nuspec(*sys.argv[2:7])
    elif len(sys.argv) == 6 and sys.argv[1] == "pack":
        pack(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]))
    elif len(sys.argv) == 3 and sys.argv[1] == "machine":
        print("0x%x" % machine(sys.argv[2]))
    else:
        sys.exit(__doc__)


main()
