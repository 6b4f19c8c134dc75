#!/usr/bin/env bash
# Runs the end-to-end tests of the Windows program under Wine and a virtual
# display: builds the driver and its stand-in program, then runs every
# scenario (or the ones named) against QUENDAL_EXE.
# Usage: tests/e2e/run.sh [QUENDAL_EXE [SCENARIO ...]]
#   QUENDAL_EXE defaults to build/win32/Quendal.exe.
# Output: build/e2e/, or the directory E2E_BUILD names (Wine prefix, scenario
# directories under its drive_c/e2e, screenshots in shots/, e2e.log, the
# helpers in bin/), so that two runs at once need not share a prefix.
# Closes with "N passed, N failed".
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
exe="${1:-$repo/build/win32/Quendal.exe}"
[ $# -gt 0 ] && shift
out="${E2E_BUILD:-$repo/build/e2e}"
export E2E_BUILD="$out"
if ! "$here/build.sh" "$out/bin"; then
  echo "e2e: the driver could not be built"
  echo "0 passed, 1 failed"
  exit 1
fi
exec timeout --kill-after=10 290 python3 -B "$here/run_e2e.py" "$exe" "$out/bin" "$@"
