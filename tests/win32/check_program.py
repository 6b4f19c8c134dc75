#!/usr/bin/env python3
"""Checks two things of a 32-bit program that no test run shows directly.

- It is large-address-aware (the flag 0x20 of its PE header's
  characteristics), so that on 64-bit Windows it gets 4 GiB of address space.
- It runs on any i686 processor: every instruction that uses a vector
  register (xmm, ymm, zmm) or another SSE-only instruction lies in one of the
  vector forms, the functions whose names end in "Sse2" or "Avx2" (or one of
  their instances), which the engine calls only where the processor has
  that set.

Usage: check_program.py PROGRAM.exe ...
Prints what it found and exits non-zero when a check fails.
"""

import re
import struct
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
            # The exception tables lie in the code section too, but are data
            # that is never run: their bytes, read as instructions, may look
            # like anything.
            function = None if head.group(1) == ".gcc_except_table" else head.group(1)
        elif function is not None and VECTOR.search(line):
            found[function] = found.get(function, 0) + 1
    return found


def large_address_aware(program):
    with open(program, "rb") as f:
        head = f.read(4096)
    pe = struct.unpack_from("<I", head, 0x3C)[0]
    if head[pe:pe + 4] != b"PE\0\0":
        return None
    characteristics = struct.unpack_from("<H", head, pe + 4 + 18)[0]
    return characteristics & 0x20 != 0, characteristics


def main(programs):
    bad = 0
    for program in programs:
        flag = large_address_aware(program)
        if flag is None:
            print(f"{program}: no PE header")
            bad += 1
        elif not flag[0]:
            print(f"{program}: not large-address-aware (characteristics {flag[1]:#x})")
            bad += 1
        else:
            print(f"{program}: large-address-aware (characteristics {flag[1]:#x})")
        found = vector_functions(program)
        forms = [name for name in found if FORM.search(name)]
        others = [name for name in found if not FORM.search(name)]
        print(f"{program}: vector instructions in {len(forms)} vector forms")
        for name in others:
            print(f"  and outside them: {name[:160]} ({found[name]} instructions)")
        if not forms:
            print("  no vector form at all: the SSE2 and AVX2 forms are missing")
        bad += len(others) + (0 if forms else 1)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]) if len(sys.argv) > 1 else 2)
