#!/usr/bin/env bash
# Makes the cases of the 32-bit whole scans (whole_scan_test.cpp): each fuzz
# input in the given folders becomes an in-box (fuzz/corpus_inboxes.py), and
# the native companion scans it with the built-in preferences, nickname
# "anna" and plain-text games too, in a fresh folder of its own. Its PGN
# file and report list file are kept beside the in-box as expected.pgn and
# expected.lst, and expected.ran says whether the scan ran: 0 for exit
# status 2 (the scan could not start, or its files were not saved whole),
# or when it did not end within 60 s. The case names go to cases.txt.
#
#   tests/win32/make_scan_cases.sh CASES NATIVE-BUILD DIR...
#
# CASES is made anew. Prints the number of cases.
set -euo pipefail
if [ $# -lt 3 ]; then
  echo "usage: tests/win32/make_scan_cases.sh CASES NATIVE-BUILD DIR..." >&2
  exit 2
fi
repo="$(cd "$(dirname "$0")/../.." && pwd)"
cases="$1"
scan="$(realpath "$2")/quendal-scan"
shift 2
if [ ! -x "$scan" ]; then
  echo "make_scan_cases: $scan is missing; build first (make native)" >&2
  exit 2
fi
rm -rf "$cases"
count="$(python3 "$repo/fuzz/corpus_inboxes.py" "$cases" "$@")"

expect_case() {
  local dir="$1" scan="$2" status=0
  mkdir "$dir/native"
  (cd "$dir/native" && timeout 60 "$scan" --in-box ../IN.MBX --pgn g.pgn --nickname anna --any-game \
    >/dev/null 2>&1) || status=$?
  if [ "$status" -eq 0 ] || [ "$status" -eq 1 ]; then echo 1 >"$dir/expected.ran"; else echo 0 >"$dir/expected.ran"; fi
  [ ! -f "$dir/native/g.pgn" ] || mv "$dir/native/g.pgn" "$dir/expected.pgn"
  [ ! -f "$dir/native/g.LST" ] || mv "$dir/native/g.LST" "$dir/expected.lst"
  rm -rf "$dir/native"
}
export -f expect_case

find "$cases" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z |
  xargs -0 -r -P "$(nproc 2>/dev/null || echo 2)" -I{} bash -c 'expect_case "$@"' _ {} "$scan"
find "$cases" -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort >"$cases/cases.txt"
echo "$count"
