#!/usr/bin/env bash
# make bench-win32: times Quendal.exe under Wine (from OK to the final
# message) against quendal-scan on the same generated in-boxes, and the
# 32-bit engine program when it has been built; prints the medians and the
# ratios. See bench/win32_bench.py for the settings.
# Usage: bench/win32.sh [QUENDAL_EXE]   (default build/win32/Quendal.exe)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/.." && pwd)"
exe="${1:-$repo/build/win32/Quendal.exe}"
native="${QUENDAL_BUILD:-$repo/build/native}"
out="${E2E_BUILD:-$repo/build/bench-win32}"
export E2E_BUILD="$out"
"$repo/tests/e2e/build.sh" "$out/bin"
exec python3 -B "$here/win32_bench.py" "$exe" "$out/bin" "$native"
