#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang in build-fuzz and runs each for
# the given number of seconds, seeded from ../shared/data and fuzz/seeds;
# prints each target's executions. A crash leaves its input in
# build-fuzz/crashes and makes the script fail.
#
#   scripts/fuzz.sh SECONDS [TARGET...]     e.g. scripts/fuzz.sh 600 emit_frames si_card
#
# Without targets every one runs, one after another. What each run finds
# stays in build-fuzz/corpus/<target> for the next. With VESK_FUZZ_RUNS=N
# each target instead runs N inputs with a fixed seed from the seeds alone,
# so the run is the same every time (SECONDS stays its upper bound).
# VESK_FUZZ_NO_BUILD=1 skips the build (another run just made it).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SHARED=${VESK_SHARED_DATA:-$PWD/../shared/data}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ -z "${VESK_FUZZ_NO_BUILD:-}" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DVESK_FUZZ=ON >/dev/null
  cmake --build "$BUILD_DIR" --target vesk_fuzz
fi

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for t in "$BUILD_DIR"/bin/fuzz_*; do
    targets+=("$(basename "$t" | sed 's/^fuzz_//')")
  done
fi

# The imports' small events are written anew for every input: in memory
# when the machine has a memory folder.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 fuzz/seeds.py "$SHARED" "$work/seeds"
mkdir -p "$BUILD_DIR/crashes" "$BUILD_DIR/logs"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=0
printf '%-24s %8s %12s %9s  %s\n' target seconds executions exec/s result
for t in "${targets[@]}"; do
  bin="$BUILD_DIR/bin/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "no fuzz target $t" >&2
    failed=1
    continue
  fi
  seeds="$work/seeds/$t"
  mkdir -p "$seeds"
  log="$BUILD_DIR/logs/$t.log"
  args=(-max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$BUILD_DIR/crashes/$t-")
  if [ -n "${VESK_FUZZ_RUNS:-}" ]; then
    corpus="$work/corpus/$t"
    args+=(-runs="$VESK_FUZZ_RUNS" -seed=1)
  else
    corpus="$BUILD_DIR/corpus/$t"
  fi
  mkdir -p "$corpus"
  start=$(date +%s)
  if "$bin" "${args[@]}" "$corpus" "$seeds" >"$log" 2>&1; then
    result=ok
  else
    result="FAILED (see $log)"
    failed=1
  fi
  took=$(( $(date +%s) - start ))
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -1)
  printf '%-24s %8s %12s %9s  %s\n' "$t" "$took" "${execs:-?}" "${rate:-?}" "$result"
done
exit $failed
