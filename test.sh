#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer,
# and runs every test. The exit code is the test result.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

BUILD_DIR=${PELLWICK_TEST_BUILD_DIR:-build-asan}
JOBS=${PELLWICK_JOBS:-$(nproc)}
# One test more than cores: many tests spend part of their time waiting (on child processes, the
# loopback servers, timers), and with as many tests as cores the two-core run kept its cores busy
# only 86 % of the test time. Set PELLWICK_TEST_JOBS to run another number of tests at once.
TEST_JOBS=${PELLWICK_TEST_JOBS:-$((JOBS + 1))}
. scripts/compiler-cache.sh
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
# AddressSanitizer keeps the last 32 MiB of freed memory in quarantine (use after free is caught
# while the memory is there) instead of 256 MiB: every test program that opens a store frees more
# than 100 MiB while building the store's schema, so with the large quarantine each later
# allocation took fresh pages (page faults, filling and cache misses): the store's 33 tests took
# 210-230 CPU-s instead of 105. Set ASAN_OPTIONS to run with another quarantine.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=0:quarantine_size_mb=32}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# One build at a time per build folder (several checkouts or shells may share it).
mkdir -p "$BUILD_DIR"
exec 9>"$BUILD_DIR/.build.lock"
flock 9

. scripts/cpu-time.sh

start=$(date +%s)
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLWICK_SANITIZE=ON
cmake --build "$BUILD_DIR" -j "$JOBS"
built=$(date +%s)
read_cpu_time
build_cpu=$((cpu_user + cpu_system))

status=0
(cd "$BUILD_DIR" && ctest --output-on-failure -j "$TEST_JOBS" --timeout 600) || status=$?
done_at=$(date +%s)
read_cpu_time
echo "Build: $((built - start)) s, tests: $((done_at - built)) s"
echo "CPU time: $((cpu_user + cpu_system)) s (user ${cpu_user} s, system ${cpu_system} s;" \
     "build ${build_cpu} s, tests $((cpu_user + cpu_system - build_cpu)) s)"
exit $status
