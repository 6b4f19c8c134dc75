#!/usr/bin/env bash
# The 32-bit tests (make unit32): first that Quendal.exe is large-address-
# aware and that only its vector forms use vector instructions, so that it
# runs on any i686 processor; then quendal-tests32.exe under Wine, once for
# each set of forms the engine chooses among (AVX2, SSE2, one position at a
# time).
# Before them, the fuzz seeds are made into in-boxes and scanned by the
# native companion (QUENDAL_NATIVE, default build/native), whose PGN and
# report list files the 32-bit whole scans must write again with each set of
# forms (whole_scan_test.cpp).
# Usage: tests/win32/run.sh [WIN32_BUILD_DIR [FUZZ-DIR...]]
#   WIN32_BUILD_DIR: default build/win32.
#   FUZZ-DIR: inputs of the scan fuzz targets (fuzz_scan, fuzz_mime) to make
#   the in-boxes from instead of the seeds; then only the whole scans run,
#   in build/unit32-fuzz (make fuzz does this with what its runs kept).
# Works in build/unit32: a fresh Wine prefix of its own, whose server is
# ended at the end, and one log per run (tests-FORMS.log).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build/win32}" && pwd)"
shift || true
fuzz_dirs=("$@")
native="${QUENDAL_NATIVE:-$repo/build/native}"
out="$repo/build/unit32"
filter=()
limit=120  # seconds for each run of the test program
if [ ${#fuzz_dirs[@]} -gt 0 ]; then
  out="$repo/build/unit32-fuzz"
  filter=(--gtest_filter='WholeScanWin32.*')
  limit=3600
fi

[ ${#fuzz_dirs[@]} -gt 0 ] || python3 "$here/check_program.py" "$build/Quendal.exe"

rm -rf "$out"
mkdir -p "$out/prefix"

# The cases of the whole scans: each seed in-box (or each input of the
# fuzz folders given) with the native scan's files beside it.
cases="$out/scan-cases"
if [ ${#fuzz_dirs[@]} -eq 0 ]; then
  python3 "$repo/fuzz/make_seeds.py" "$repo" "$out/seeds" >/dev/null
  fuzz_dirs=("$out/seeds/seeds-fuzz_scan" "$out/seeds/seeds-fuzz_mime")
fi
echo "unit32: $(bash "$here/make_scan_cases.sh" "$cases" "$native" "${fuzz_dirs[@]}") in-boxes for the whole scans"
for name in $(env | sed -n 's/^\(WINE[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
export WINEPREFIX="$out/prefix" WINEARCH=win32 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no downloads of the .NET and HTML runtimes
unset DISPLAY                                 # console programs only; a crash is printed
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p
timeout 120 wineboot -i >"$out/wineboot.log" 2>&1

cd "$out"
QUENDAL_SCAN_CASES="$(winepath -w "$cases")"
export QUENDAL_SCAN_CASES
failed=0
for forms in avx2 sse2 none; do
  log="$out/tests-$forms.log"
  if timeout "$limit" wine "$build/quendal-tests32.exe" --forms=$forms "${filter[@]}" >"$log" 2>&1; then
    echo "unit32: $(head -1 "$log"); $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "unit32: quendal-tests32.exe --forms=$forms failed:"
    grep -E '^32-bit|FAILED|Failure|error|Unhandled|Backtrace' "$log" | head -40 || tail -20 "$log"
    failed=1
  fi
done
exit $failed
