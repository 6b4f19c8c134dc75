#!/usr/bin/env python3
"""make dist: the zip for Windows users.

Usage: make-dist.py QUENDAL_EXE OUT_DIR
Writes OUT_DIR/Quendal-VERSION.zip with Quendal.exe and ReadMe.txt (the
read-me of resources/ReadMe-Windows.txt with the version put in and CR LF
line ends, as Notepad wants them). VERSION comes from resources/version.h,
the one place that holds it. Prints the zip's path and contents.
"""

import os
import re
import sys
import time
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def version():
    with open(os.path.join(ROOT, "resources", "version.h")) as f:
        text = f.read()
    parts = [re.search(rf"#define QUENDAL_VERSION_{name} (\d+)\n", text) for name in
             ("MAJOR", "MINOR", "PATCH")]
    if not all(parts):
        sys.exit("make-dist: resources/version.h holds no version")
    return ".".join(part.group(1) for part in parts)


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    exe, out_dir = argv[1], argv[2]
    if not os.path.isfile(exe):
        sys.exit(f"make-dist: no program at {exe}; build it first (make win32)")
    number = version()
    with open(os.path.join(ROOT, "resources", "ReadMe-Windows.txt"), encoding="ascii") as f:
        readme = f.read().replace("@VERSION@", number)
    readme = readme.replace("\r\n", "\n").replace("\n", "\r\n").encode("ascii")

    os.makedirs(out_dir, exist_ok=True)
    path = os.path.join(out_dir, f"Quendal-{number}.zip")
    stamp = time.localtime(os.path.getmtime(exe))[:6]
    with open(exe, "rb") as f:
        program = f.read()
    with zipfile.ZipFile(path + ".part", "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("Quendal.exe", program), ("ReadMe.txt", readme)):
            entry = zipfile.ZipInfo(name, stamp)
            entry.external_attr = 0o644 << 16  # readable by all where the unzip keeps modes
            z.writestr(entry, data, zipfile.ZIP_DEFLATED)
    os.replace(path + ".part", path)

    with zipfile.ZipFile(path) as z:
        if z.testzip() is not None:
            sys.exit(f"make-dist: {path} is damaged")
        print(f"make dist: {path}")
        for info in z.infolist():
            print(f"  {info.filename} ({info.file_size} bytes)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
