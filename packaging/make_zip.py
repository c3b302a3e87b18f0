#!/usr/bin/env python3
"""Writes a zip archive of one folder, the same bytes for the same files:
entries in sorted order under the folder's name, every time set to
SOURCE_DATE_EPOCH (UTC), modes 0755 for executables and folders and 0644
for the rest, no owner, no extra fields.

    make_zip.py ARCHIVE FOLDER
"""
import os
import sys
import time
import zipfile


def entry(name, epoch, mode):
    # A zip stores local time without a zone; UTC keeps it the same everywhere.
    stamp = time.gmtime(max(epoch, 315532800))[:6]  # 1980, the earliest a zip can hold
    info = zipfile.ZipInfo(name, date_time=stamp)
    info.create_system = 3  # Unix, so that the mode is read
    info.external_attr = mode << 16
    return info


def files_under(folder):
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in dirs + sorted(files):
            path = os.path.join(root, name)
            yield os.path.relpath(path, folder).replace(os.sep, "/"), path


def main(archive, folder):
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    top = os.path.basename(os.path.normpath(folder))
    entries = sorted(files_under(folder))
    with zipfile.ZipFile(archive, "w") as out:
        out.writestr(entry(top + "/", epoch, 0o40755), b"")
        for relative, path in entries:
            name = top + "/" + relative
            if os.path.isdir(path):
                out.writestr(entry(name + "/", epoch, 0o40755), b"")
                continue
            executable = os.stat(path).st_mode & 0o111
            info = entry(name, epoch, 0o100755 if executable else 0o100644)
            info.compress_type = zipfile.ZIP_DEFLATED
            with open(path, "rb") as data:
                out.writestr(info, data.read(), compresslevel=9)


if __name__ == "__main__":
    if len(sys.argv) != 3 or "SOURCE_DATE_EPOCH" not in os.environ:
        sys.exit("usage: SOURCE_DATE_EPOCH=seconds make_zip.py ARCHIVE FOLDER")
    main(sys.argv[1], sys.argv[2])
