#!/usr/bin/env bash
# Builds the Win32 helpers of the end-to-end tests: the driver (qdrive.exe, a
# console program), the stand-in program that records its command line
# (argecho.exe, a GUI program) and the program that holds a file open without
# sharing (holdopen.exe, a console program). All are static 32-bit MinGW-w64
# builds.
# Usage: tests/e2e/build.sh OUTPUT_DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="${1:?usage: build.sh OUTPUT_DIR}"
mkdir -p "$out"
cxx=i686-w64-mingw32-g++-posix
flags=(-std=c++17 -O2 -Wall -Wextra -static -static-libgcc -static-libstdc++)
build() {  # target source extra-flags...
  local target="$1" source="$2"; shift 2
  if [ ! -f "$out/$target" ] || [ "$source" -nt "$out/$target" ] || [ "$0" -nt "$out/$target" ]; then
    "$cxx" "${flags[@]}" "$@" -o "$out/$target" "$source"
  fi
}
build qdrive.exe "$here/driver/qdrive.cpp" -mconsole -ladvapi32
build argecho.exe "$here/driver/argecho.cpp" -mwindows
build holdopen.exe "$here/driver/holdopen.cpp" -mconsole
