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
# Usage: tests/win32/run.sh [WIN32_BUILD_DIR]   (default build/win32)
# Works in build/unit32: a fresh Wine prefix of its own, whose server is
# ended at the end, and one log per run (tests-FORMS.log).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
repo="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$repo/build/win32}" && pwd)"
native="${QUENDAL_NATIVE:-$repo/build/native}"
out="$repo/build/unit32"

python3 "$here/check_program.py" "$build/Quendal.exe"

rm -rf "$out"
mkdir -p "$out/prefix"

# The cases of the whole scans: each seed in-box with the native scan's
# files beside it, each scan in a fresh folder of its own. Exit status 2:
# the scan could not start, or its files were not saved whole.
cases="$out/scan-cases"
python3 "$repo/fuzz/make_seeds.py" "$repo" "$out/seeds" >/dev/null
python3 "$repo/fuzz/corpus_inboxes.py" "$cases" "$out/seeds/seeds-fuzz_scan" "$out/seeds/seeds-fuzz_mime" >/dev/null
for dir in "$cases"/*/; do
  dir="${dir%/}"
  mkdir "$dir/native"
  status=0
  (cd "$dir/native" && timeout 60 "$native/quendal-scan" --in-box ../IN.MBX --pgn g.pgn --nickname anna \
    --any-game >/dev/null 2>&1) || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 1 ]; then echo 1 >"$dir/expected.ran"; else echo 0 >"$dir/expected.ran"; fi
  [ ! -f "$dir/native/g.pgn" ] || mv "$dir/native/g.pgn" "$dir/expected.pgn"
  [ ! -f "$dir/native/g.LST" ] || mv "$dir/native/g.LST" "$dir/expected.lst"
  rm -rf "$dir/native"
  basename "$dir" >>"$cases/cases.txt"
done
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
  if timeout 120 wine "$build/quendal-tests32.exe" --forms=$forms >"$log" 2>&1; then
    echo "unit32: $(head -1 "$log"); $(grep -E '^\[  PASSED  \]' "$log")"
  else
    echo "unit32: quendal-tests32.exe --forms=$forms failed:"
    grep -E '^32-bit|FAILED|Failure|error|Unhandled|Backtrace' "$log" | head -40 || tail -20 "$log"
    failed=1
  fi
done
exit $failed
