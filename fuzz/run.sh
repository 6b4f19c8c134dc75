#!/usr/bin/env bash
# Builds the fuzz targets with clang (build/fuzz) and runs each of them for
# SECONDS (default 30), as many at once as there are cores. For each target it
# prints the executions, the time and the coverage reached; it exits non-zero
# when any target found a crash, a leak, a time-out or a sanitizer report.
# Then the seeds and the corpus of the scan targets (fuzz_scan, fuzz_mime)
# are scanned by the fast scan and the plain-search companion of the native
# build (QUENDAL_NATIVE, default build/native), which must write the same
# (fuzz/same-scan.sh); a difference fails the run too. After a long run the
# 32-bit program's whole scans are held against the native companion on a
# sample of the kept corpora as well (tests/win32/run.sh).
#
#   fuzz/run.sh [SECONDS] [TARGET...]
#
# Runs of up to 120 seconds start from the seeds alone, in a corpus of their
# own, with a fixed seed, so that a short run in CI tries the same inputs
# every time. Longer runs pick a seed of their own and keep what they find in
# build/fuzz/corpus-<target>, so that the next long run goes on from there.
# FUZZ_SEED sets the seed either way. What a target found to fail is in
# build/fuzz/artifacts/; a failing input is kept as a regression by copying
# it to tests/fixtures/hostile/<name>-<what>.bin, where <name> is the
# target's name without "fuzz_".
set -euo pipefail

SECONDS_EACH="${1:-30}"
shift || true
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build/fuzz"
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=(fuzz_scan fuzz_prefs fuzz_last_scan fuzz_text fuzz_mime)
CORES="$(nproc 2>/dev/null || echo 2)"

SHORT=0
[ "$SECONDS_EACH" -le 120 ] && SHORT=1
if [ -n "${FUZZ_SEED:-}" ]; then
  SEED="$FUZZ_SEED"
elif [ $SHORT -eq 1 ]; then
  SEED=1
else
  SEED=0  # libFuzzer's own choice
fi

echo "fuzz: building in $BUILD"
mkdir -p "$BUILD/artifacts" "$BUILD/logs"
if ! { cmake -S "$ROOT/fuzz" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ &&
       cmake --build "$BUILD" -j "$CORES" -- --no-print-directory; } >"$BUILD/logs/build.log" 2>&1; then
  tail -40 "$BUILD/logs/build.log"
  echo "fuzz: the build failed (whole log in $BUILD/logs/build.log)"
  exit 1
fi
python3 "$ROOT/fuzz/make_seeds.py" "$ROOT" "$BUILD"

WORK="$(mktemp -d "$BUILD/work-XXXXXX")"
PIDS=()
cleanup() {
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$WORK"
}
trap cleanup EXIT

run_target() {
  local target="$1" corpus="$BUILD/corpus-$1"
  [ $SHORT -eq 1 ] && corpus="$WORK/corpus-$1"
  mkdir -p "$corpus" "$WORK/$target"
  # Leaks are looked for at the end of every input as well as at exit.
  TMPDIR="$WORK/$target" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$BUILD/$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
    -seed="$SEED" -dict="$ROOT/fuzz/quendal.dict" -print_final_stats=1 \
    -artifact_prefix="$BUILD/artifacts/$target-" \
    "$corpus" "$BUILD/seeds-$target" >"$BUILD/logs/$target.log" 2>&1
}

# Print one target's line: executions, time, coverage; fail on any report.
report() {
  local target="$1" status="$2" log="$BUILD/logs/$1.log"
  local runs seconds cov ft
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  seconds="$(sed -n 's/^Done [0-9]* runs in \([0-9]*\) second.*/\1/p' "$log" | tail -1)"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)"
  local failed=0
  if [ "$status" -ne 0 ] || grep -qE 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer)|runtime error:|SUMMARY: ' "$log"; then
    failed=1
  fi
  printf '%-15s %10s execs %5ss  cov: %-6s ft: %-6s %s\n' "$target" "${runs:-?}" "${seconds:-?}" \
    "${cov:-?}" "${ft:-?}" "$([ $failed -eq 0 ] && echo ok || echo FAILED)"
  if [ $failed -ne 0 ]; then
    echo "---- $log (last lines) ----"
    grep -E 'ERROR|runtime error|SUMMARY|fuzz_[a-z_]*: |Test unit written|^    #[0-9] ' "$log" | head -30
    return 1
  fi
}

echo "fuzz: ${#TARGETS[@]} targets, $SECONDS_EACH s each, seed $SEED, up to $CORES at once"
pending=("${TARGETS[@]}")
running=0
while [ ${#pending[@]} -gt 0 ] || [ "$running" -gt 0 ]; do
  while [ ${#pending[@]} -gt 0 ] && [ "$running" -lt "$CORES" ]; do
    target="${pending[0]}"
    pending=("${pending[@]:1}")
    ( status=0; run_target "$target" || status=$?; echo "$status" >"$WORK/$target.status" ) &
    PIDS+=($!)
    running=$((running + 1))
  done
  sleep 1
  running=0
  for pid in "${PIDS[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then running=$((running + 1)); fi
  done
done
wait

fail=0
for target in "${TARGETS[@]}"; do
  report "$target" "$(cat "$WORK/$target.status" 2>/dev/null || echo 1)" || fail=1
done
# The scan targets' inputs, seeds and what the run kept, scanned once more by
# the fast scan and the plain-search companion, which must agree on them.
NATIVE="${QUENDAL_NATIVE:-$ROOT/build/native}"
SAME_DIRS=()
for target in fuzz_scan fuzz_mime; do
  for dir in "$BUILD/seeds-$target" "$([ $SHORT -eq 1 ] && echo "$WORK" || echo "$BUILD")/corpus-$target"; do
    [ -d "$dir" ] && SAME_DIRS+=("$dir")
  done
done
if [ ${#SAME_DIRS[@]} -gt 0 ]; then
  bash "$ROOT/fuzz/same-scan.sh" "$NATIVE" "${SAME_DIRS[@]}" || fail=1
fi

# After a long run, the 32-bit program's whole scans too, with each of its
# vector forms, must write what the native companion writes, on the seeds
# and up to WHOLE32_SAMPLE (default 2000) inputs drawn from each kept corpus
# (tests/win32/run.sh with fuzz folders; about 17 ms a scan under Wine).
TESTS32="${QUENDAL_WIN32:-$ROOT/build/win32}/quendal-tests32.exe"
if [ $SHORT -eq 0 ] && [ ${#SAME_DIRS[@]} -gt 0 ]; then
  if [ -f "$TESTS32" ] && command -v wine >/dev/null 2>&1; then
    mkdir -p "$WORK/whole32"
    WHOLE_DIRS=()
    for target in fuzz_scan fuzz_mime; do
      [ -d "$BUILD/seeds-$target" ] && WHOLE_DIRS+=("$BUILD/seeds-$target")
      [ -d "$BUILD/corpus-$target" ] || continue
      sample="$WORK/whole32/sample-$target"
      python3 - "$BUILD/corpus-$target" "$sample" "${WHOLE32_SAMPLE:-2000}" "$SEED" <<'PY'
import os, random, shutil, sys
source, sample, most, seed = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
if seed == 0:
    seed = random.SystemRandom().randrange(1, 1 << 31)
print(f"fuzz: 32-bit whole scans of {os.path.basename(source)}: sample seed {seed}")
names = sorted(os.listdir(source))
random.Random(seed).shuffle(names)
os.makedirs(sample)
for name in names[:most]:
    shutil.copy(os.path.join(source, name), sample)
PY
      WHOLE_DIRS+=("$sample")
    done
    bash "$ROOT/tests/win32/run.sh" "$(dirname "$TESTS32")" "${WHOLE_DIRS[@]}" || fail=1
  else
    echo "fuzz: the 32-bit whole scans were skipped: no $TESTS32 (make win32) or no wine"
  fi
fi

[ $fail -eq 0 ] && echo "fuzz: no faults found" || echo "fuzz: FAULTS FOUND (inputs in $BUILD/artifacts)"
exit $fail
