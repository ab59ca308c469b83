#!/usr/bin/env bash
# Builds the libFuzzer targets of every parser with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each over its seed corpus for a fixed time.
# Fails on the first crash, leak, hang or sanitizer report; the input that caused it is
# left in the build folder as crash-*, leak-*, timeout-* or oom-*.
#
#   scripts/fuzz.sh              build, then 20 s per target
#   FUZZ_SECONDS=600 scripts/fuzz.sh zip http    longer runs of some targets
#
# New inputs the runs find go to a scratch corpus under the build folder, never into
# tests/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_EACH=${FUZZ_SECONDS:-20}
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(zip jet jet_diff http ini zipsig jetsql quote)

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORVIK_FUZZ=ON -DZORVIK_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target fuzz -j"$(nproc)"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for t in "${TARGETS[@]}"; do
  work="$BUILD/fuzz-run/$t"
  rm -rf "$work"
  mkdir -p "$work/corpus"
  seeds=$t
  [ "$t" = jet_diff ] && seeds=jet  # the differential target starts from the jet corpus
  cp tests/fuzz/corpus/"$seeds"/* "$work/corpus/"
  args=(-max_total_time="$SECONDS_EACH")
  [ -f "tests/fuzz/$t.dict" ] && args+=(-dict="tests/fuzz/$t.dict")
  # The differential target compares with libmdb, whose own faults on hostile input keep
  # turning up new disagreements; the fixed pass replays the same inputs every time
  # (a fixed seed and count), so that it checks for regressions and never fails by chance.
  # Longer campaigns (FUZZ_SECONDS set) draw freely.
  if [ "$t" = jet_diff ] && [ -z "${FUZZ_SECONDS:-}" ]; then
    args=(-seed=1 -runs="${JET_DIFF_RUNS:-1500}" -max_total_time=300)
  fi
  echo "fuzz: $t ${args[*]}"
  if ! "$BUILD/bin/fuzz_$t" "$work/corpus" "${args[@]}" -rss_limit_mb=2048 \
       -timeout=10 -artifact_prefix="$work/" -print_final_stats=1 >"$work/log" 2>&1; then
    tail -n 60 "$work/log" >&2
    echo "fuzz: $t found a fault; the input is in $work/" >&2
    exit 1
  fi
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/log" | sed "s/^/fuzz: $t /" || true
done
