#!/usr/bin/env bash
# The profiles that make native and make win32 compile their builds from: a
# build of its own that counts what it runs (QUENDAL_PROFILE=generate) scans
# a few in-boxes, and its counts are kept for the build proper
# (QUENDAL_PROFILE=use). A profile helps the compiler lay out the scan's
# branches and choose what to inline; it never changes what the programs do,
# only how fast they do it.
#
#   scripts/train-profile.sh native|win32 [JOBS]
#
# native: the companion counts (build/profile/build, counts in
#   build/profile/counts);
# win32: the 32-bit engine program quendal-engine-bench.exe counts, under
#   Wine in a prefix of its own (build/profile/build32, build/profile/wine,
#   counts in build/profile/counts32); the window's own code has no counts.
# The in-boxes: the demo in-box and three generated ones, of the three shapes
# of bench-gen (typical, rare, encoded) with a seed of their own, each
# scanned once with every processor the run may use and once on two of them
# (the message loop splits differently; where taskset is missing, only the
# first). Nothing is done when the counts are newer than every source;
# otherwise they are made again from nothing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARGET="${1:-}"
JOBS="${2:-$(nproc 2>/dev/null || echo 2)}"
OUT="$ROOT/build/profile"
case "$TARGET" in
  native) BUILD="$OUT/build" COUNTS="$OUT/counts" STAMP="$OUT/stamp" ;;
  win32) BUILD="$OUT/build32" COUNTS="$OUT/counts32" STAMP="$OUT/stamp32" ;;
  *) echo "usage: scripts/train-profile.sh native|win32 [JOBS]" >&2; exit 2 ;;
esac

if [ -f "$STAMP" ] && [ -d "$COUNTS" ] &&
   [ -z "$(find "$ROOT/CMakeLists.txt" "$ROOT/cmake" "$ROOT/cli" "$ROOT/engine" "$ROOT/platform" \
             "$ROOT/settings" "$ROOT/bench" "$ROOT/samples" "$0" -newer "$STAMP" -print -quit)" ]; then
  exit 0
fi
rm -f "$STAMP"
mkdir -p "$OUT"

# The generated in-boxes, by shape and size; only these are scanned, so that
# one left from other sizes is not.
GENERATED=(typical:16M rare:4M encoded:4M)
INBOXES=("$ROOT/samples/demo-inbox.mbx")
for shape_size in "${GENERATED[@]}"; do INBOXES+=("$OUT/inboxes/${shape_size%%:*}-${shape_size##*:}.mbx"); done

# A step's output is shown only when it fails.
quietly() {
  if ! "$@" >"$OUT/step-$TARGET.log" 2>&1; then
    cat "$OUT/step-$TARGET.log" >&2
    echo "train-profile: failed: $*" >&2
    exit 1
  fi
}

# The in-boxes, written by the native counting build's generator (what it
# counted itself is thrown away with the rest below).
if [ "$TARGET" = win32 ]; then
  bash "$0" native "$JOBS"
  quietly cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" \
    -DQUENDAL_PROFILE=generate -DQUENDAL_PROFILE_DIR="$COUNTS"
  quietly cmake --build "$BUILD" -j "$JOBS" --target quendal-engine-bench
else
  quietly cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DQUENDAL_PROFILE=generate \
    -DQUENDAL_PROFILE_DIR="$COUNTS"
  quietly cmake --build "$BUILD" -j "$JOBS" --target quendal-scan bench-gen
  mkdir -p "$OUT/inboxes"
  for shape_size in "${GENERATED[@]}"; do
    file="$OUT/inboxes/${shape_size%%:*}-${shape_size##*:}.mbx"
    if [ ! -s "$file" ]; then
      "$BUILD/bench/bench-gen" "${shape_size%%:*}" "${shape_size##*:}" "$file.part" 7 >/dev/null
      mv "$file.part" "$file"
    fi
  done
fi

if [ "$TARGET" = win32 ]; then
  for name in $(env | sed -n 's/^\(WINE[A-Z_]*\)=.*/\1/p'); do unset "$name"; done
  export WINEPREFIX="$OUT/wine" WINEARCH=win32 WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="  # no downloads of the .NET and HTML runtimes
  unset DISPLAY                                 # a console program only
  mkdir -p "$WINEPREFIX"
  trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 wineboot -i >"$OUT/wineboot.log" 2>&1 || true
  fi
fi

rm -rf "$COUNTS" "$OUT/run"
mkdir -p "$COUNTS" "$OUT/run"
pins=(all)
if command -v taskset >/dev/null; then
  pins+=("$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2]))')")
fi
for file in "${INBOXES[@]}"; do
  for pin in "${pins[@]}"; do
    run=()
    [ "$pin" != all ] && run=(taskset -c "$pin")
    if [ "$TARGET" = win32 ]; then
      run+=(timeout 300 wine "$BUILD/quendal-engine-bench.exe" "$(winepath -w "$file")" games.pgn)
    else
      run+=("$BUILD/quendal-scan" --in-box "$file" --pgn games.pgn --nickname anna --any-game)
    fi
    rm -f "$OUT/run"/*
    if ! (cd "$OUT/run" && "${run[@]}" >"$OUT/run/output.txt" 2>&1); then
      echo "train-profile: the counting scan of $file failed:" >&2
      cat "$OUT/run/output.txt" >&2
      exit 1
    fi
  done
done
touch "$STAMP"
echo "train-profile: $TARGET counts of $(find "$COUNTS" -name '*.gcda' | wc -l) files in $COUNTS"
