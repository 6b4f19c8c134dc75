#!/usr/bin/env bash
# bench/same-output.sh OLD NEW: runs two builds of quendal-scan (an older
# commit's and this one's, say) on every in-box fixture of the repository
# and on the generated in-boxes in build/bench, each with several option
# sets, and compares everything they write and show: the PGN file, the
# report list file, standard output, standard error and the exit status. The
# report head's scan time is the one difference allowed. Prints each in-box
# and option set that differs, and a tally; exits 1 when any differs.
#
# Settings (environment):
#   SAME_INBOXES   the generated in-boxes to add (default: build/bench/*.mbx
#                  up to 200 MB)
#   SAME_FIXTURES  0: leave the repository's fixtures out (default: 1)
set -uo pipefail

if [ $# -ne 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: bench/same-output.sh OLD-QUENDAL-SCAN NEW-QUENDAL-SCAN" >&2
  exit 2
fi
OLD=$(realpath "$1")
NEW=$(realpath "$2")
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

mapfile -t INBOXES < <(
  [ "${SAME_FIXTURES:-1}" = 0 ] || find "$ROOT/tests/fixtures" "$ROOT/tests/e2e/fixtures" "$ROOT/samples" -type f \
    ! -name '*.pgn' ! -name '*.LST' ! -name '*.lst.expected' ! -name '*.txt' ! -name '*.md' \
    ! -name '*.py' ! -name '*.prf' ! -path '*/maildir/*' | sort
  if [ -n "${SAME_INBOXES:-}" ]; then
    printf '%s\n' $SAME_INBOXES
  else
    find "$ROOT/build/bench" -maxdepth 1 -name '*.mbx' -size -200M 2>/dev/null | sort
  fi)

OPTION_SETS=(
  "--any-game"
  ""
  "--mail-kind microsoft --any-game"
  "--mail-kind netscape --skip-aborted --strip-tags"
  "--subject= --any-game --keep-tags --min-rating 1500"
  "--pgn-only --create"
)

# One scan in a fresh directory; the outputs stay there.
scan() {  # binary in-box options directory
  rm -rf "$4" && mkdir -p "$4"
  (cd "$4" && timeout 300 "$1" --in-box "$2" --pgn games.pgn --nickname anna $3 >out.txt 2>err.txt
   echo $? >status.txt
   rm -f LastScan.dat
   # The report head names the moment of the scan.
   for f in out.txt games.LST; do
     [ -f "$f" ] && sed -i 's/ scanned in date: .*/ scanned in date: (time)/' "$f"
   done)
}

runs=0
differ=0
for inbox in "${INBOXES[@]}"; do
  for options in "${OPTION_SETS[@]}"; do
    scan "$OLD" "$inbox" "$options" "$WORK/old"
    scan "$NEW" "$inbox" "$options" "$WORK/new"
    runs=$((runs + 1))
    if ! diff -r -q "$WORK/old" "$WORK/new" >/dev/null; then
      differ=$((differ + 1))
      echo "differs: ${inbox#"$ROOT"/} [$options]"
      diff -r -q "$WORK/old" "$WORK/new" | sed 's/^/  /' | head -5
    fi
  done
done
echo "same-output: ${#INBOXES[@]} in-boxes, $runs runs, $differ differ"
[ "$differ" -eq 0 ]
