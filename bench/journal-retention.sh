#!/usr/bin/env bash
# The callbook file's size after a number of million-row update runs (30 unless given),
# with the host's default journal retention (the newest 20 update runs keep their
# records) against keeping every run's records (--keep-runs 0). Each run is
# zorvik-host update of the million-row package against a callbook of 1,000,000 rows made
# from its own callsigns; before every run after the first, sqlite3 puts the callbook's
# values back as they were at the start, so that each run changes the same ~800,000
# values, as a weekly package would. (That reset is itself unjournaled, so the scripts
# measure size only.)
# Usage: bench/journal-retention.sh [runs] [package.zip]
# Prints the file size after every run for both, and ends with "pruned/unpruned <ratio>".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
RUNS=${1:-30}
ZIP=${2:-$ROOT/../shared/fixtures/packages/huge.zip}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
# shellcheck source=bench/million-callbook.sh
. "$ROOT/bench/million-callbook.sh"
sqlite3 "$TMP/master/callbook.db" 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null
cp "$TMP/master/callbook.db" "$TMP/original.db"

mib() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1048576 }'; }

measure() {
  local name=$1 keep=$2 dir=$TMP/$1
  mkdir -p "$dir"
  cp "$TMP/original.db" "$dir/callbook.db"
  for ((i = 1; i <= RUNS; i++)); do
    if ((i > 1)); then
      sqlite3 "$dir/callbook.db" "ATTACH '$TMP/original.db' AS o;
        UPDATE CALLBOOK SET (OMNAME,OMQTH,GRIDSQUARE,STATE) =
          (SELECT OMNAME,OMQTH,GRIDSQUARE,STATE FROM o.CALLBOOK WHERE o.CALLBOOK.rowid=main.CALLBOOK.rowid);" >/dev/null
    fi
    local t0 t1
    t0=$(date +%s.%N)
    "$HOST" --data "$dir" --keep-runs "$keep" update --local "$TMP/package.zip" --fields name,qth,grid,state \
      >"$dir/run.out" 2>&1
    t1=$(date +%s.%N)
    # The size the file settles at: its log copied back.
    sqlite3 "$dir/callbook.db" 'PRAGMA wal_checkpoint(TRUNCATE)' >/dev/null
    local size
    size=$(stat -c %s "$dir/callbook.db")
    printf '%s run %2d: %s statements, %s s, callbook.db %s MiB\n' "$name" "$i" \
      "$(grep -oP 'Statements sent: +\K[0-9,]+' "$dir/run.out")" "$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f", b - a }')" \
      "$(mib "$size")"
    echo "$size" >"$TMP/$name.size"
  done
}

echo "callbook.db before any run: $(mib "$(stat -c %s "$TMP/original.db")") MiB"
measure pruned 20
measure unpruned 0
P=$(cat "$TMP/pruned.size")
U=$(cat "$TMP/unpruned.size")
echo "after $RUNS runs: default retention $(mib "$P") MiB, every run kept $(mib "$U") MiB"
awk -v p="$P" -v u="$U" 'BEGIN { printf "pruned/unpruned %.2f\n", p / u }'
