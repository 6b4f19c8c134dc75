#!/usr/bin/env python3
"""Checks that a 32-bit program runs on any i686 processor: every instruction
that uses a vector register (xmm, ymm, zmm) or another SSE-only instruction
must lie in one of the vector forms, the functions whose names end in "Sse2"
or "Avx2" (or one of their instances), which the engine calls only where the
processor has that set.

Usage: check_forms.py PROGRAM.exe ...
Prints the functions found and exits non-zero when any other function holds
such an instruction.
"""

import re
import subprocess
import sys

OBJDUMP = "i686-w64-mingw32-objdump"
VECTOR = re.compile(r"%[xyz]mm\d|\b(lfence|mfence|sfence|movnti|prefetch\w*|clflush)\b")
FORM = re.compile(r"(Sse2|Avx2)(<.*>)?\(")


def vector_functions(program):
    listing = subprocess.run([OBJDUMP, "-d", "--no-show-raw-insn", "-C", program],
                             capture_output=True, text=True, check=True).stdout
    found, function = {}, None
    for line in listing.splitlines():
        head = re.match(r"^[0-9a-f]+ <(.*)>:$", line)
        if head:
            function = head.group(1)
        elif function is not None and VECTOR.search(line):
            found[function] = found.get(function, 0) + 1
    return found


def main(programs):
    bad = 0
    for program in programs:
        found = vector_functions(program)
        forms = [name for name in found if FORM.search(name)]
        others = [name for name in found if not FORM.search(name)]
        print(f"{program}: vector instructions in {len(forms)} vector forms")
        for name in others:
            print(f"  outside the vector forms: {name[:160]} ({found[name]} instructions)")
        bad += len(others)
        if not forms:
            print(f"  no vector form at all: the SSE2 and AVX2 forms are missing")
            bad += 1
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else 2)
