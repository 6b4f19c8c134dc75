#!/usr/bin/env bash
# make bench: times quendal-scan against `grep -c -i subject:` (one
# case-insensitive pass over the file) and against reading the file whole
# into memory, on large generated in-boxes, and prints the medians, the
# ratios, the peak memory and the speed targets next to the figures. The
# speed targets are judged on the median of the paired runs: each run's scan
# over the grep pass made right after it, so that a spell of a slower
# machine moves both sides of a ratio alike.
#
# The in-boxes are written into build/bench/ when missing (bench-gen: the
# typical, rare-landmark and encoded shapes). Each run times the three
# commands on the same file one after another, so they are measured side by
# side; the file is read once beforehand so every command finds it in the
# page cache. The normalisation of the in-box copy (quoted-printable, base64,
# multipart, encoded Subjects, expunged messages) is timed on its own by
# bench-normalise, on the typical shape (nothing encoded) and the encoded one,
# and set against the time of the whole scan.
#
# Settings (environment):
#   QUENDAL_BUILD   the native build directory      (default: build/native)
#   BENCH_SIZES     in-box sizes                    (default: "100M 1G")
#   BENCH_RUNS      runs of each command            (default: 5)
#   BENCH_SAME      1: also check that the fast scan and the plain-search
#                   scan write byte-identical results (default: 1)
#   BENCH_CORES     the processors of each round: "all", or a count N for
#                   the first N through taskset (default: "all 2")
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${QUENDAL_BUILD:-$ROOT/build/native}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
OUT=$ROOT/build/bench
SIZES=${BENCH_SIZES:-"100M 1G"}
RUNS=${BENCH_RUNS:-5}
SAME=${BENCH_SAME:-1}
CORES=${BENCH_CORES:-"all 2"}
NICK=anna

SCAN=$BUILD/quendal-scan
PLAIN=$BUILD/quendal-scan-plain
GEN=$BUILD/bench/bench-gen
READ=$BUILD/bench/bench-read
PASS=$BUILD/bench/bench-normalise
for tool in "$SCAN" "$GEN" "$READ" "$PASS"; do
  if [ ! -x "$tool" ]; then
    echo "bench: $tool is missing; build first (make native)" >&2
    exit 2
  fi
done
if [ ! -x /usr/bin/time ]; then
  echo "bench: /usr/bin/time is missing (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

mkdir -p "$OUT"
WORK=$(mktemp -d "$OUT/work.XXXXXX")
trap 'rm -rf "$WORK"' EXIT

bytes_of() { stat -L -c %s "$1"; }  # -L: an in-box may be a link to a shared copy

# The in-box of a shape and size, written when missing.
inbox() {
  local file=$OUT/$1-$2.mbx
  if [ ! -s "$file" ]; then
    "$GEN" "$1" "$2" "$file.part" >&2
    mv "$file.part" "$file"
  fi
  echo "$file"
}

# One timed run: wall seconds and peak resident memory (KiB) of a command,
# as "SECONDS KIB", on standard output. The command's own output goes to a
# file, not to /dev/null: grep stops at the first match when it writes to
# /dev/null.
timed() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f '%M' -o "$WORK/time.txt" "$@" >"$WORK/timed.out" 2>&1 || true
  end=$(date +%s%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }') $(tail -1 "$WORK/time.txt")"
}

# quendal-scan in a fresh directory of its own (it keeps LastScan.dat and
# writes the PGN file and the report list there), optionally timed, on the
# processors of the round (PIN).
scan_in_dir() {  # [timed] binary in-box directory
  local how=()
  if [ "$1" = timed ]; then how=(timed); shift; fi
  local binary=$1 file=$2 dir=$3
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "${how[@]}" "${PIN[@]}" "$binary" --in-box "$file" --pgn games.pgn --nickname "$NICK" --any-game)
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
maximum() { sort -n | tail -1; }

# One round of the measurements and their report, on the processors given
# ("all", or a count N: the first N, through taskset).
bench_on() {
  local cores=$1 where
  PIN=()
  if [ "$cores" = all ]; then
    where="all $(nproc) cores"
  else
    PIN=(taskset -c "0-$((cores - 1))")
    where="$cores cores (taskset -c 0-$((cores - 1)) of $(nproc))"
  fi
  declare -A SCAN_S GREP_S READ_S SCAN_KB GREP_KB READ_KB SIZE_B COUNTERS PASS_S PAIRED
  SHAPES="typical rare encoded"

  for size in $SIZES; do
    for shape in $SHAPES; do
      file=$(inbox "$shape" "$size")
      key=$shape-$size
      SIZE_B[$key]=$(bytes_of "$file")
      cat "$file" >/dev/null
      : >"$WORK/scan.txt"; : >"$WORK/grep.txt"; : >"$WORK/read.txt"; : >"$WORK/pass.txt"
      for ((run = 1; run <= RUNS; run++)); do
        scan_in_dir timed "$SCAN" "$file" "$WORK/scan" >>"$WORK/scan.txt"
        if [ "$run" -eq 1 ]; then
          scan_in_dir "$SCAN" "$file" "$WORK/scan" 2>"$WORK/counters.txt" >/dev/null || true
          COUNTERS[$key]=$(grep -E '=' "$WORK/counters.txt" | tr -s ' .' ' ' | paste -sd';' -)
        fi
        rm -rf "$WORK/scan"
        timed "${PIN[@]}" grep -c -i subject: "$file" >>"$WORK/grep.txt"
        timed "${PIN[@]}" "$READ" "$file" >>"$WORK/read.txt"
        "${PIN[@]}" "$PASS" "$file" | cut -d' ' -f1 >>"$WORK/pass.txt"
      done
      PASS_S[$key]=$(median <"$WORK/pass.txt")
      : >"$WORK/pass.txt"
      SCAN_S[$key]=$(cut -d' ' -f1 "$WORK/scan.txt" | median)
      GREP_S[$key]=$(cut -d' ' -f1 "$WORK/grep.txt" | median)
      PAIRED[$key]=$(paste -d' ' "$WORK/scan.txt" "$WORK/grep.txt" |
        awk '{ printf "%.4f\n", $1 / $3 }' | median)
      READ_S[$key]=$(cut -d' ' -f1 "$WORK/read.txt" | median)
      SCAN_KB[$key]=$(cut -d' ' -f2 "$WORK/scan.txt" | maximum)
      GREP_KB[$key]=$(cut -d' ' -f2 "$WORK/grep.txt" | maximum)
      READ_KB[$key]=$(cut -d' ' -f2 "$WORK/read.txt" | maximum)
      echo "bench: $key done" >&2
    done
  done

  cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
  echo
  echo "Quendal scan benchmark on $where ($cpu), $(grep --version | head -1), locale ${LC_ALL:-${LANG:-C}}"
  echo "medians of $RUNS runs; paired: the median of each run's scan/grep; peak memory is the largest resident set of the runs"
  echo
  printf '%-14s %10s %12s %10s %10s %10s %10s %10s %12s %12s\n' \
    "in-box" "size MiB" "quendal-scan" "grep" "read" "scan/grep" "paired" "scan/read" "scan peak" "read peak"
  for size in $SIZES; do
    for shape in $SHAPES; do
      key=$shape-$size
      awk -v k="$key" -v b="${SIZE_B[$key]}" -v s="${SCAN_S[$key]}" -v g="${GREP_S[$key]}" \
          -v r="${READ_S[$key]}" -v sm="${SCAN_KB[$key]}" -v rm="${READ_KB[$key]}" \
          -v pr="${PAIRED[$key]}" 'BEGIN {
        printf "%-14s %10.1f %11.3fs %9.3fs %9.3fs %9.2fx %9.2fx %9.2fx %9.1f MiB %8.1f MiB\n",
          k, b / 1048576, s, g, r, s / g, pr, s / r, sm / 1024, rm / 1024 }'
    done
  done
  echo
  for size in $SIZES; do
    for shape in $SHAPES; do
      echo "counters, $shape-$size: ${COUNTERS[$shape-$size]}"
    done
  done

  echo
  echo "Normalisation of the in-box copy, timed alone in the process (median of $RUNS runs):"
  for size in $SIZES; do
    for shape in $SHAPES; do
      key=$shape-$size
      awk -v k="$key" -v p="${PASS_S[$key]}" -v s="${SCAN_S[$key]}" 'BEGIN {
        printf "  %-14s %8.3fs of a %7.3fs scan: %5.1f%%\n", k, p, s, 100 * p / s }'
    done
  done

  # The targets, each with the figures it is judged on.
  echo
  echo "Targets:"
  verdict() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "met" : "NOT met" }'; }
  target() {  # description, measured, limit, unit
    printf '  %-58s %10.3f%s <= %10.3f%s  %s\n' "$1" "$2" "$4" "$3" "$4" "$(verdict "$2" "$3")"
  }
  largest=$(echo $SIZES | tr ' ' '\n' | tail -1)
  smallest=$(echo $SIZES | tr ' ' '\n' | head -1)
  target "typical $largest: paired scan/grep at most 1 (as long as grep)" \
    "${PAIRED[typical-$largest]}" 1 x
  target "typical $largest: paired scan/grep at most 1.5 (the step on the way)" \
    "${PAIRED[typical-$largest]}" 1.5 x
  if [ "$largest" != "$smallest" ]; then
    # 1G against 100M: 11 times, as the targets put it (ten times the size,
    # with ten per cent to spare).
    ratio=$(awk -v b1="${SIZE_B[rare-$largest]}" -v b0="${SIZE_B[rare-$smallest]}" \
      'BEGIN { printf "%.1f", 1.1 * int(b1 / b0 + 0.5) }')
    limit=$(awk -v t="${SCAN_S[rare-$smallest]}" -v r="$ratio" 'BEGIN { printf "%.4f", t * r }')
    target "rare: $largest at most ${ratio}x $smallest (linear)" \
      "${SCAN_S[rare-$largest]}" "$limit" s
  fi
  for size in $SIZES; do
    limit=$(awk -v t="${SCAN_S[typical-$size]}" 'BEGIN { printf "%.4f", 2 * t }')
    target "rare $size at most 2x typical $size" "${SCAN_S[rare-$size]}" "$limit" s
  done
  for size in $SIZES; do
    limit=$(awk -v t="${SCAN_S[typical-$size]}" 'BEGIN { printf "%.4f", 0.15 * t }')
    target "typical $size (nothing encoded): normalisation <= 15% of the scan" \
      "${PASS_S[typical-$size]}" "$limit" s
  done
  for size in $SIZES; do
    for shape in $SHAPES; do
      key=$shape-$size
      peak=$(awk -v k="${SCAN_KB[$key]}" 'BEGIN { printf "%.1f", k / 1024 }')
      limit=$(awk -v b="${SIZE_B[$key]}" 'BEGIN { printf "%.1f", b / 1048576 + 32 }')
      target "peak memory, $key: at most the in-box + 32 MiB" "$peak" "$limit" " MiB"
    done
  done
}

PIN=()
for cores in $CORES; do
  bench_on "$cores"
done
PIN=()

# Sameness: the fast scan and the plain byte-by-byte scan write the same
# PGN file, report list and console output. The plain scan is quadratic on
# rare-landmark in-boxes, so that shape is checked on a small file.
if [ "$SAME" = 1 ]; then
  echo
  if [ ! -x "$PLAIN" ]; then
    echo "sameness: $PLAIN is missing; not checked"
  else
    pairs=("typical $smallest" "rare 2M" "encoded 2M")
    [ "$smallest" != 2M ] && pairs+=("typical 2M")
    for pair in "${pairs[@]}"; do
      set -- $pair
      file=$(inbox "$1" "$2")
      for binary in "$SCAN" "$PLAIN"; do
        name=$(basename "$binary")
        scan_in_dir "$binary" "$file" "$WORK/$name" >"$WORK/$name.out" 2>"$WORK/$name.err" || true
        rm -f "$WORK/$name/LastScan.dat"
      done
      if cmp -s "$WORK/quendal-scan.out" "$WORK/quendal-scan-plain.out" &&
         cmp -s "$WORK/quendal-scan.err" "$WORK/quendal-scan-plain.err" &&
         diff -r "$WORK/quendal-scan" "$WORK/quendal-scan-plain" >/dev/null; then
        echo "sameness, $1-$2: PGN file, report list and console output identical ($(bytes_of "$WORK/quendal-scan/games.pgn") PGN bytes)"
      else
        echo "sameness, $1-$2: the fast and the plain scan DIFFER"
        exit 1
      fi
      rm -rf "$WORK/quendal-scan" "$WORK/quendal-scan-plain"
    done
  fi
fi
