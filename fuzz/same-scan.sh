#!/usr/bin/env bash
# Runs the fast scan (quendal-scan) and the plain-search companion
# (quendal-scan-plain) on every input of the given fuzz corpora, turned into
# in-boxes (fuzz/corpus_inboxes.py), with the input's own options and once
# more with an empty Subject text (every mail looked at), and compares all
# they write and show: the PGN file, the report list file, standard output,
# standard error and the exit status. The report head's scan time is the one
# difference allowed. The fuzz targets check what a scan must hold; this
# checks that the fast searches give the plain searches' answers on the same
# hostile in-boxes.
#
#   fuzz/same-scan.sh NATIVE-BUILD DIR...
#
# Prints each case that differs (its in-box and both outputs are kept in
# build/fuzz/same-scan-differs/) and a tally; exits 1 when any differs.
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: fuzz/same-scan.sh NATIVE-BUILD CORPUS-DIR..." >&2
  exit 2
fi
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$(realpath "$1")"
shift
FAST="$BUILD/quendal-scan"
PLAIN="$BUILD/quendal-scan-plain"
for tool in "$FAST" "$PLAIN"; do
  if [ ! -x "$tool" ]; then
    echo "same-scan: $tool is missing; build first (make native)" >&2
    exit 2
  fi
done
KEEP="$ROOT/build/fuzz/same-scan-differs"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

cases="$(python3 "$ROOT/fuzz/corpus_inboxes.py" "$WORK/cases" "$@")"

# One case: both companions on it in directories of their own, once with
# its options and once with an empty Subject text added; prints a line for
# each run that differs.
one_case() {
  local case="$1" fast="$2" plain="$3" keep="$4" args extra run
  mapfile -t args <"$case/args"
  for extra in "" "--subject="; do
    for run in plain fast; do
      local binary="$plain"
      [ "$run" = fast ] && binary="$fast"
      rm -rf "${case:?}/$run" && mkdir "$case/$run"
      (cd "$case/$run" &&
        { timeout 60 "$binary" --in-box "$case/IN.MBX" --pgn games.pgn "${args[@]}" $extra \
            >out.txt 2>err.txt; echo $? >status.txt; } &&
        rm -f LastScan.dat &&
        for f in out.txt games.LST; do
          [ ! -f "$f" ] || sed -i 's/ scanned in date: .*/ scanned in date: (time)/' "$f"
        done)
    done
    if ! diff -r -q "$case/plain" "$case/fast" >/dev/null; then
      local name
      name="$(basename "$case")${extra:+-empty-subject}"
      rm -rf "${keep:?}/$name" && mkdir -p "$keep/$name"
      cp -r "$case/IN.MBX" "$case/args" "$case/plain" "$case/fast" "$keep/$name/"
      echo "differs: $keep/$name [$(tr '\n' ' ' <"$case/args")$extra]"
    fi
  done
  rm -rf "${case:?}/plain" "${case:?}/fast"
}
export -f one_case

JOBS="$(nproc 2>/dev/null || echo 2)"
find "$WORK/cases" -mindepth 1 -maxdepth 1 -type d -print0 | sort -z |
  xargs -0 -r -P "$JOBS" -I{} bash -c 'one_case "$@"' _ {} "$FAST" "$PLAIN" "$KEEP" >"$WORK/differs.txt"
differ="$(wc -l <"$WORK/differs.txt")"
cat "$WORK/differs.txt"
echo "same-scan: $cases in-boxes, $((cases * 2)) runs of each companion, $differ differ"
[ "$differ" -eq 0 ]
