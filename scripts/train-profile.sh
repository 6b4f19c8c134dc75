#!/usr/bin/env bash
# The profile that make native compiles the native build from: a build of
# its own that counts what it runs (build/profile/build, QUENDAL_PROFILE=
# generate) scans a few in-boxes, and its counts are kept in
# build/profile/counts for the build proper (QUENDAL_PROFILE=use). A
# profile helps the compiler lay out the scan's branches and choose what to
# inline; it never changes what the programs do, only how fast they do it.
#
#   scripts/train-profile.sh [JOBS]
#
# The in-boxes: the demo in-box and three generated ones, of the three shapes
# of bench-gen (typical, rare, encoded) with a seed of their own, each
# scanned once with every processor the run may use and once on two of them
# (the message loop splits differently; where taskset is missing, only the
# first). Nothing is done when the counts are newer than every source;
# otherwise they are made again from nothing.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${1:-$(nproc 2>/dev/null || echo 2)}"
OUT="$ROOT/build/profile"
COUNTS="$OUT/counts"
STAMP="$OUT/stamp"

if [ -f "$STAMP" ] && [ -d "$COUNTS" ] &&
   [ -z "$(find "$ROOT/CMakeLists.txt" "$ROOT/cmake" "$ROOT/cli" "$ROOT/engine" "$ROOT/platform" \
             "$ROOT/settings" "$ROOT/bench" "$ROOT/samples" "$0" -newer "$STAMP" -print -quit)" ]; then
  exit 0
fi

rm -f "$STAMP"
cmake -S "$ROOT" -B "$OUT/build" -DCMAKE_BUILD_TYPE=Release -DQUENDAL_PROFILE=generate \
  -DQUENDAL_PROFILE_DIR="$COUNTS" >/dev/null
cmake --build "$OUT/build" -j "$JOBS" --target quendal-scan bench-gen -- --no-print-directory >/dev/null

mkdir -p "$OUT/inboxes"
for shape_size in typical:16M rare:4M encoded:4M; do
  shape=${shape_size%%:*}
  size=${shape_size##*:}
  file="$OUT/inboxes/$shape-$size.mbx"
  if [ ! -s "$file" ]; then
    "$OUT/build/bench/bench-gen" "$shape" "$size" "$file.part" 7 >/dev/null
    mv "$file.part" "$file"
  fi
done

# Only the scans count: what the generator counted is thrown away.
rm -rf "$COUNTS" "$OUT/run"
mkdir -p "$COUNTS" "$OUT/run"
pins=(all)
if command -v taskset >/dev/null; then
  pins+=("$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[:2]))')")
fi
for file in "$ROOT/samples/demo-inbox.mbx" "$OUT"/inboxes/*.mbx; do
  for pin in "${pins[@]}"; do
    run=()
    [ "$pin" != all ] && run=(taskset -c "$pin")
    rm -f "$OUT/run"/*
    if ! (cd "$OUT/run" && "${run[@]}" "$OUT/build/quendal-scan" --in-box "$file" --pgn games.pgn \
            --nickname anna --any-game >/dev/null 2>"$OUT/run/errors.txt"); then
      echo "train-profile: the counting scan of $file failed:" >&2
      cat "$OUT/run/errors.txt" >&2
      exit 1
    fi
  done
done
touch "$STAMP"
echo "train-profile: counts of $(find "$COUNTS" -name '*.gcda' | wc -l) files in $COUNTS"
