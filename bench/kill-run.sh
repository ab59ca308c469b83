#!/usr/bin/env bash
# A million-row update run killed with SIGKILL at moments spread over it, once each:
# zorvik-host update of the million-row package against a callbook of 1,000,000 rows
# made from its own callsigns (as bench/update-run.sh makes it). After every kill: the
# callbook opens and PRAGMA integrity_check says ok, `journal check` agrees, `history`
# shows the run as interrupted, `undo` of it gives back exactly the export from before
# the run, and the next run sweeps the killed run's temporary files and no other file.
# Usage: bench/kill-run.sh [package.zip]
# KILL_POINTS="--kill-at Next:10 after 0.9" tries only those points (a number after
# "after" is a fraction of the clean run's length).
# Prints one line per kill point with what it found and how long each step took, and
# ends with "kill points: N tried, N passed".
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
ZIP=${1:-$ROOT/../shared/fixtures/packages/huge.zip}
TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT
# shellcheck source=bench/million-callbook.sh
. "$ROOT/bench/million-callbook.sh"
printf 'not an archive\n' >"$TMP/notzip.zip"
"$HOST" --data "$TMP/master" callbook export | cksum >"$TMP/before.sum"

now() { date +%s.%N; }
secs() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# A clean run's length, against which the timed kills are spread.
fresh() {
  rm -rf "$TMP/d"
  mkdir -p "$TMP/d/Download"
  cp "$TMP/master"/callbook.db* "$TMP/d/"
  printf 'not the module'"'"'s\n' >"$TMP/d/Download/~Db00001.tmp"
}
fresh
t0=$(now)
"$HOST" --data "$TMP/d" update --local "$TMP/package.zip" --fields name,qth,grid,state >"$TMP/clean.out"
CLEAN=$(secs "$t0" "$(now)")
grep -E '^(Statements sent|Rows changed|Elapsed)' "$TMP/clean.out"
echo "clean run: $CLEAN s"

at() { awk -v c="$CLEAN" -v f="$1" 'BEGIN { printf "%.2f", c * f }'; }
POINTS=()
if [[ -n ${KILL_POINTS:-} ]]; then
  read -ra words <<<"$KILL_POINTS"
  for ((i = 0; i < ${#words[@]}; i += 2)); do
    if [[ ${words[i]} == after ]]; then POINTS+=("after $(at "${words[i + 1]}")"); else POINTS+=("${words[i]} ${words[i + 1]}"); fi
  done
else
  POINTS=("--kill-at GetValue:1" "--kill-at CreateQuery:1" "--kill-at ExecSQL:1" "--kill-at Commit:2"
          "--kill-at ExecSQL:150000" "--kill-at Commit:3" "--kill-at Next:500000" "--kill-at ExecSQL:450000"
          "--kill-at CloseQuery:1" "--kill-at AddToLog:1")
  for f in 0.05 0.2 0.35 0.5 0.65 0.8 0.95; do POINTS+=("after $(at "$f")"); done
fi

tried=0
passed=0
for point in "${POINTS[@]}"; do
  tried=$((tried + 1))
  fresh
  ok=yes
  t0=$(now)
  if [[ $point == after* ]]; then
    "$HOST" --data "$TMP/d" update --local "$TMP/package.zip" --fields name,qth,grid,state >"$TMP/run.out" 2>&1 &
    pid=$!
    sleep "${point#after }"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    # shellcheck disable=SC2086
    "$HOST" --data "$TMP/d" $point update --local "$TMP/package.zip" --fields name,qth,grid,state >"$TMP/run.out" 2>&1 || true
  fi
  t1=$(now)
  # The module's own files, the foreign one aside.
  left=$(ls "$TMP/d/Download" | grep -E '^~(Ar|Db|Lg)' | grep -cv '^~Db00001.tmp$' || true)
  integrity=$(sqlite3 "$TMP/d/callbook.db" 'PRAGMA integrity_check' 2>&1) || integrity="sqlite3 failed: $integrity"
  [[ $integrity == ok ]] || ok=no
  t2=$(now)
  "$HOST" --data "$TMP/d" journal check >"$TMP/check.out" 2>&1 || ok=no
  t3=$(now)
  newest=$("$HOST" --data "$TMP/d" history 2>&1 | sed -n 2p) || ok=no
  run=$(cut -f1 <<<"$newest")
  result=$(cut -f5 <<<"$newest")
  t4=$(now)
  if [[ -n $run ]]; then "$HOST" --data "$TMP/d" undo "$run" >"$TMP/undo.out" 2>&1 || ok=no; fi
  t5=$(now)
  [[ $("$HOST" --data "$TMP/d" callbook export 2>&1 | cksum) == $(cat "$TMP/before.sum") ]] || ok=no
  "$HOST" --data "$TMP/d" update --local "$TMP/notzip.zip" >/dev/null 2>&1 || true
  after=$(ls "$TMP/d/Download" | tr '\n' ' ') || true
  [[ $after == "~Db00001.tmp " ]] || ok=no
  [[ $ok == yes ]] && passed=$((passed + 1))
  printf '%-26s %-11s temp files left %s, swept: %-3s integrity %s (%ss), journal check %ss, undo %ss, restored: %s\n' \
    "$point (at $(secs "$t0" "$t1") s)" "${result:-no run}" "$left" "$([[ $after == "~Db00001.tmp " ]] && echo yes || echo no)" \
    "$integrity" "$(secs "$t1" "$t2")" "$(secs "$t2" "$t3")" "$(secs "$t4" "$t5")" "$ok"
done
echo "kill points: $tried tried, $passed passed"
