#!/usr/bin/env python3
"""Checks that the includes of the product's folders run downward only.

The layers, bottom up:
  platform/   every file and clock service, the failure seam, the text rules
  settings/   the stored records (preference file, LastScan.dat, start-up load)
  engine/     text primitives, the scan, completion
  shell/ cli/ the front ends (Win32 program, companion); resources/ is theirs

A folder may include its own headers and those of the layers below it,
never one above it nor a front end the other one, and never a header of
tests/, fuzz/ or bench/. <windows.h> (and any other Windows header) and
_WIN32 tests stand only in shell/ and in the platform files named *_win32.*,
which the build chooses for Windows as a whole.

An include that climbs with ".." is a fault of its own: every include of
another folder names it from the root, so that the rule above can be read
off the include.

Usage: check-layers.py [ROOT]. Prints every fault and a tally; exits 1 on a
fault. check-layers.py --self-test runs the check on small trees made for
each fault and fails unless each fault is found.
"""

import pathlib
import re
import sys
import tempfile

LEVEL = {"platform": 0, "settings": 1, "engine": 2, "shell": 3, "cli": 3}
FRONT_ENDS = {"shell", "cli"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
WINDOWS_HEADERS = {"windows.h", "commdlg.h", "winbase.h", "winuser.h", "wingdi.h", "shellapi.h"}
WIN32_TEST = re.compile(r"\b_WIN32\b")


def may_include(folder, target):
    """None when folder may include a header of target, else the reason."""
    if target == folder:
        return None
    if target in ("tests", "fuzz", "bench"):
        return f"{target}/ is not part of the product"
    if target == "resources":
        return None if folder in FRONT_ENDS else "resources/ belongs to the front ends"
    if target not in LEVEL:
        return None  # a system or library header spelled with quotes
    if folder in FRONT_ENDS and target in FRONT_ENDS:
        return "one front end includes the other"
    if LEVEL[target] > LEVEL.get(folder, LEVEL["shell"]):  # resources/ stands with the front ends
        return f"{target}/ lies above {folder}/"
    return None


def windows_allowed(folder, path):
    return folder == "shell" or (folder == "platform" and path.stem.endswith("_win32"))


def main(root, quiet=False):
    faults, files, includes = [], 0, 0
    for folder in sorted(LEVEL) + ["resources"]:
        for path in sorted((root / folder).glob("*")):
            if path.suffix not in (".h", ".cpp", ".rc"):
                continue
            files += 1
            text = path.read_text(encoding="utf-8", errors="replace")
            for number, line in enumerate(text.splitlines(), 1):
                where = f"{path.relative_to(root)}:{number}"
                match = INCLUDE.match(line)
                if match:
                    includes += 1
                    quoted, name = match.group(1) == '"', match.group(2)
                    if pathlib.PurePosixPath(name).name.lower() in WINDOWS_HEADERS and not windows_allowed(folder, path):
                        faults.append(f"{where}: <{name}> in a portable file")
                    if quoted and ".." in pathlib.PurePosixPath(name).parts:
                        faults.append(f"{where}: includes \"{name}\": climbs with .., name the folder from the root")
                    elif quoted and "/" in name:
                        reason = may_include(folder, name.split("/", 1)[0])
                        if reason:
                            faults.append(f"{where}: includes \"{name}\": {reason}")
                elif WIN32_TEST.search(line) and not windows_allowed(folder, path) and folder != "resources":
                    faults.append(f"{where}: a _WIN32 test in a portable file")
    if quiet:
        return 1 if faults else 0
    for fault in faults:
        print(f"layers: {fault}")
    verdict = "every include runs downward" if not faults else f"{len(faults)} faults"
    print(f"layers: {files} files, {includes} includes: {verdict}")
    return 1 if faults else 0


# The self-test: each tree holds one file with one include, and the check
# must find a fault exactly where one is.
SELF_TEST = [
    ("settings/a.cpp", '#include "engine/state.h"', True),
    ("settings/a.cpp", '#include "../engine/state.h"', True),
    ("engine/a.cpp", '#include "../settings/preferences.h"', True),
    ("platform/a.cpp", '#include "settings/preferences.h"', True),
    ("cli/a.cpp", '#include "shell/panel.h"', True),
    ("engine/a.cpp", "#include <windows.h>", True),
    ("resources/a.rc", '#include "engine/state.h"', False),
    ("resources/a.rc", '#include "tests/x.h"', True),
    ("resources/a.rc", '#include "resources/version.h"', False),
    ("engine/a.cpp", '#include "settings/preferences.h"', False),
    ("shell/a.cpp", "#include <windows.h>", False),
    ("platform/a_win32.cpp", "#include <windows.h>", False),
    ("engine/a.cpp", '#include "text.h"', False),
]


def self_test():
    wrong = 0
    for file, line, fault in SELF_TEST:
        with tempfile.TemporaryDirectory() as top:
            root = pathlib.Path(top)
            for folder in list(LEVEL) + ["resources"]:
                (root / folder).mkdir()
            (root / file).write_text(line + "\n", encoding="utf-8")
            found = main(root, quiet=True) != 0
            if found != fault:
                wrong += 1
                print(f"layers self-test: {file}: {line}: {'a fault' if found else 'no fault'} found")
    print(f"layers self-test: {len(SELF_TEST)} trees, {'all as expected' if wrong == 0 else f'{wrong} wrong'}")
    return 1 if wrong else 0


if __name__ == "__main__":
    if sys.argv[1:] == ["--self-test"]:
        sys.exit(self_test())
    here = pathlib.Path(__file__).resolve().parent.parent
    sys.exit(main(pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here))
