#!/usr/bin/env bash
# Stage benchmark of the package database layer on the 1,000,000-row package: opening,
# loading, sorting (ORDER BY CALL) and indexing (the first Locate) its DB.mdb with the
# layer, against the libmdb-based load of the same table into the same column store,
# sorted and indexed the same way (bench/jet_open.cpp --libmdb), and mdb-export of the
# table, all in one run. Each is run 5 times; the medians of wall time and peak memory
# (/usr/bin/time -v) are printed, then the median phase times of the two loads as each
# program measures them, and last "jet-open/libmdb <ratio>": the median of the layer's
# open+load+sort+index time over the median of the libmdb load's.
# Usage: bench/jet-open.sh [package.zip] [runs]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZIP=${1:-$ROOT/../shared/fixtures/packages/huge.zip}
RUNS=${2:-5}
BUILD=$ROOT/build-jet-bench

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DZORVIK_SANITIZE=OFF -DZORVIK_TESTS=OFF \
  -DZORVIK_BENCH=ON >/dev/null
cmake --build "$BUILD" --target jet_open -j2 >/dev/null

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
unzip -p "$ZIP" DB.mdb >"$TMP/DB.mdb"
cat "$TMP/DB.mdb" >/dev/null  # warm the page cache for every reader

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run NAME COMMAND...: RUNS timed runs; keeps each run's seconds, peak KB and output.
run() {
  local name=$1
  shift
  : >"$TMP/$name.secs"
  : >"$TMP/$name.kb"
  : >"$TMP/$name.out"
  for ((i = 0; i < RUNS; i++)); do
    /usr/bin/time -v -o "$TMP/time" "$@" >"$TMP/out" 2>"$TMP/err" || { cat "$TMP/err" >&2; exit 1; }
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, p, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + p[i]; print s }' \
      "$TMP/time" >>"$TMP/$name.secs"
    awk -F': ' '/Maximum resident set size/ { print $2 }' "$TMP/time" >>"$TMP/$name.kb"
    cat "$TMP/out" >>"$TMP/$name.out"
  done
  printf '%-34s median %6.2f s  peak %5d MB   (runs: %s)\n' "$*" "$(median <"$TMP/$name.secs")" \
    $(($(median <"$TMP/$name.kb") / 1024)) "$(tr '\n' ' ' <"$TMP/$name.secs")" |
    sed "s|$TMP/||; s|$BUILD/bin/||"
}

phases() {  # NAME: median of each phase line the program printed
  for phase in connect load+sort index open+load+sort+index; do
    printf '  %-10s %6s ms' "$phase" "$(awk -v p="$phase" '$1 == p { print $2 }' "$TMP/$1.out" | median)"
  done
  echo
}

echo "== $(basename "$ZIP"): $(du -m "$TMP/DB.mdb" | cut -f1) MB database, $RUNS runs each"
run layer "$BUILD/bin/jet_open" "$TMP/DB.mdb" CALLBOOK CALL
run libmdb "$BUILD/bin/jet_open" "$TMP/DB.mdb" CALLBOOK CALL --libmdb
run export mdb-export "$TMP/DB.mdb" CALLBOOK
echo "rows: layer $(awk '$1 == "rows" { print $2; exit }' "$TMP/layer.out"), libmdb load $(awk '$1 == "rows" { print $2; exit }' "$TMP/libmdb.out")"
echo "layer phases:";       phases layer
echo "libmdb load phases:"; phases libmdb
total() { awk '$1 == "open+load+sort+index" { print $2 }' "$TMP/$1.out" | median; }
awk -v a="$(total layer)" -v b="$(total libmdb)" 'BEGIN { printf "jet-open/libmdb %.2f\n", (b > 0 ? a / b : 0) }'
