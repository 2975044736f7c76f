#!/usr/bin/env bash
# Builds the fuzz programs (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) in
# build-fuzz and runs them on their seed corpora.
#
#   ./fuzz.sh                   every target for 60 s, one after the other
#   ./fuzz.sh TARGET [SECONDS]  one target (e.g. fuzz_jyx or jyx)
#   ./fuzz.sh all SECONDS       every target for SECONDS
#   ./fuzz.sh --list            the targets
#
# Environment: FUZZ_JOBS (build jobs, default 3), FUZZ_BUILD_DIR (default build-fuzz),
# FUZZ_RUNS (stop after this many executions instead of a time), FUZZ_INSTALL=1 (install clang
# through the dependency script when missing).
# New inputs found go to build-fuzz/corpus/<target>/ (the committed seeds stay as they are);
# every crash, leak, timeout or out-of-memory input is copied to tests/data/fuzz/<target>/, where
# the ordinary tests replay it. The script exits with 1 when any target found one.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${FUZZ_JOBS:-3}

if ! command -v clang++ >/dev/null 2>&1; then
    if [ "${FUZZ_INSTALL:-0}" = 1 ]; then
        ./scripts/install-deps.sh --fuzz
    else
        echo "clang++ is missing: run FUZZ_INSTALL=1 ./fuzz.sh or ./scripts/install-deps.sh --fuzz" >&2
        exit 2
    fi
fi

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pellwick-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# Freed memory is not handed back to the system between inputs: on a busy machine that release
# alone can stall one input past the time-out.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:detect_stack_use_after_return=0:allocator_release_to_os_interval_ms=-1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

mkdir -p "$BUILD_DIR"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DPELLWICK_FUZZ=ON -DPELLWICK_TESTS=OFF -DPELLWICK_BENCH=OFF >/dev/null

all_targets() {
    for f in fuzz/fuzz_*.cpp; do basename "$f" .cpp; done
}

if [ "${1:-}" = "--list" ]; then
    all_targets
    exit 0
fi

target=${1:-all}
seconds=${2:-60}
if [ "$target" = all ]; then
    targets=$(all_targets)
    cmake --build "$BUILD_DIR" -j "$JOBS" --target pellwick_fuzz
else
    case "$target" in fuzz_*) ;; *) target="fuzz_$target" ;; esac
    targets=$target
    cmake --build "$BUILD_DIR" -j "$JOBS" --target "$target"
fi

found=0
for t in $targets; do
    name=${t#fuzz_}
    work="$BUILD_DIR/corpus/$name"
    artifacts="$BUILD_DIR/artifacts/$name"
    mkdir -p "$work" "$artifacts"
    seeds="fuzz/corpus/$name"
    dict=()
    [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
    # The record and track readers share one SQLite store between inputs, whose row objects and
    # caches outlive an input: libFuzzer would take every input for a possible leak and run a
    # full leak check after it. Their leaks are still looked for when the program ends.
    leaks=()
    case "$name" in record_*|otrack) leaks=(-detect_leaks=0) ;; esac
    limit=(-max_total_time="$seconds")
    [ -n "${FUZZ_RUNS:-}" ] && limit=(-runs="$FUZZ_RUNS")
    echo "== $t"
    status=0
    "$BUILD_DIR/fuzz/$t" "$work" $( [ -d "$seeds" ] && echo "$seeds" ) "${dict[@]}" "${leaks[@]}" "${limit[@]}" \
        -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 -artifact_prefix="$artifacts/" \
        2>"$BUILD_DIR/$t.log" || status=$?
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|^Done ' "$BUILD_DIR/$t.log" || true
    for a in "$artifacts"/*; do
        [ -e "$a" ] || continue
        found=1
        mkdir -p "tests/data/fuzz/$name"
        mv "$a" "tests/data/fuzz/$name/"
        echo "   found: $a (moved to tests/data/fuzz/$name/)"
    done
    if [ $status -ne 0 ]; then
        found=1
        echo "   $t stopped with status $status: see $BUILD_DIR/$t.log"
    fi
done
exit $found
