#!/usr/bin/env bash
# bench/compare.sh OLD NEW [RUNS] [IN-BOX]: two builds of quendal-scan (an
# older commit's and this one's, say) timed in turn on one in-box, and the
# medians of the pairs' ratios NEW/OLD for the wall, user, system and
# processor time. The builds run ABBA (each pair in the other order from the
# one before), so that neither always runs first; each run has a fresh output
# directory, removed outside the timing, and comes right after bench-warm,
# so that no run meets memory its host has taken back (see
# bench/warm_memory.cpp). A change of a few per cent needs 20 runs or more.
#
# Settings (environment):
#   QUENDAL_BUILD   the native build directory with bench-warm (default: build/native)
#   BENCH_CPUS      the processors, for taskset (default: 0,1; "all": no taskset)
# RUNS defaults to 20, IN-BOX to build/bench/typical-1G.mbx.
set -euo pipefail

if [ $# -lt 2 ] || [ $# -gt 4 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: bench/compare.sh OLD-QUENDAL-SCAN NEW-QUENDAL-SCAN [RUNS] [IN-BOX]" >&2
  exit 2
fi
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
OLD=$(realpath "$1")
NEW=$(realpath "$2")
RUNS=${3:-20}
INBOX=$(realpath "${4:-$ROOT/build/bench/typical-1G.mbx}")
BUILD=${QUENDAL_BUILD:-$ROOT/build/native}
case "$BUILD" in /*) ;; *) BUILD=$ROOT/$BUILD ;; esac
WARM=$BUILD/bench/bench-warm
CPUS=${BENCH_CPUS:-0,1}
for tool in "$WARM" /usr/bin/time; do
  if [ ! -x "$tool" ]; then
    echo "compare: $tool is missing (make native builds bench-warm; scripts/install-deps.sh installs time)" >&2
    exit 2
  fi
done
if [ ! -s "$INBOX" ]; then
  echo "compare: no in-box $INBOX (make bench writes the generated ones)" >&2
  exit 2
fi
PIN=()
[ "$CPUS" = all ] || PIN=(taskset -c "$CPUS")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# One timed run of a build: "WALL USER SYSTEM" in seconds.
run() {
  local dir=$WORK/out
  rm -rf "$dir" && mkdir -p "$dir"
  "$WARM"
  local start end
  start=$(date +%s%N)
  (cd "$dir" && /usr/bin/time -f '%U %S' -o "$WORK/time.txt" "${PIN[@]}" "$1" --in-box "$INBOX" \
    --pgn games.pgn --nickname anna --any-game >out.txt 2>&1) || true
  end=$(date +%s%N)
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", (b - a) / 1e9 }') $(tail -1 "$WORK/time.txt")"
}

: >"$WORK/pairs.txt"
for ((i = 1; i <= RUNS; i++)); do
  if ((i % 2)); then
    old=$(run "$OLD"); new=$(run "$NEW")
  else
    new=$(run "$NEW"); old=$(run "$OLD")
  fi
  echo "$old $new" >>"$WORK/pairs.txt"
done

python3 - "$WORK/pairs.txt" "$RUNS" "$(basename "$INBOX")" "$CPUS" <<'EOF'
import statistics, sys
rows = [list(map(float, line.split())) for line in open(sys.argv[1]) if line.strip()]
def med(values):
    return statistics.median(values)
print("compare: %s pairs on %s, processors %s (NEW/OLD, medians of the pairs' ratios)" % (sys.argv[2], sys.argv[3], sys.argv[4]))
names = ["wall", "user", "system"]
for k, name in enumerate(names):
    ratios = sorted(r[3 + k] / r[k] for r in rows if r[k] > 0)
    q1, q3 = ratios[len(ratios) // 4], ratios[(3 * len(ratios)) // 4]
    print("  %-9s OLD %7.3f s  NEW %7.3f s  NEW/OLD %.4f  (middle half %.3f to %.3f)" % (
        name, med([r[k] for r in rows]), med([r[3 + k] for r in rows]), med(ratios), q1, q3))
cpu = [(r[4] + r[5]) / (r[1] + r[2]) for r in rows if r[1] + r[2] > 0]
print("  %-9s NEW/OLD %.4f" % ("processor", med(cpu)))
EOF
