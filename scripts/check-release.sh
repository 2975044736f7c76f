#!/usr/bin/env bash
# CI's check of the release path: configures and generates the release tree exactly as ./run.sh
# does (scripts/release-tree.sh), builds what ./run.sh builds, then builds and runs the release
# tree's own tests (tests/release: what only a build without the sanitizers does), and makes the
# tree's Debian package (as scripts/make-deb.sh makes it, compressed faster) and runs the
# package's tests on it (tests/packaging/test_package.py: its files, Debian's checks with the
# hardening of the programs, the extracted program's first start). Fails when any step fails.
#
# Environment: PELLWICK_RELEASE_CHECK_DIR (the tree, default build: the folder of ./run.sh),
# PELLWICK_JOBS (build jobs, default nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${PELLWICK_RELEASE_CHECK_DIR:-build}
JOBS=${PELLWICK_JOBS:-$(nproc)}
. scripts/compiler-cache.sh

. scripts/release-tree.sh
. scripts/cpu-time.sh

mkdir -p "$BUILD_DIR"
exec 9>"$BUILD_DIR/.build.lock"
flock 9

start=$(date +%s)
if ! release_configure "$BUILD_DIR"; then
    echo "Release check: the release tree does not configure (scripts/release-tree.sh)" >&2
    exit 1
fi
if ! release_build "$BUILD_DIR" "$JOBS"; then
    echo "Release check: the release tree does not build the program" >&2
    exit 1
fi
read_cpu_time
program_cpu=$((cpu_user + cpu_system))
if ! cmake --build "$BUILD_DIR" -j "$JOBS" --target release_checks; then
    echo "Release check: the release tree's tests do not build (tests/release)" >&2
    exit 1
fi
if ! "$BUILD_DIR/tests/release/release_checks"; then
    echo "Release check: the release tree's tests fail (tests/release)" >&2
    exit 1
fi
read_cpu_time
tests_cpu=$((cpu_user + cpu_system - program_cpu))
package_dir="$BUILD_DIR/release-check-package"
rm -rf "$package_dir"
if ! cpack --config "$BUILD_DIR/CPackConfig.cmake" -B "$package_dir" -D CPACK_DEBIAN_COMPRESSION_TYPE=zstd; then
    echo "Release check: the release tree's Debian package is not made (cpack)" >&2
    exit 1
fi
rm -rf "$package_dir/_CPack_Packages"
if ! /usr/bin/python3 tests/packaging/test_package.py "$package_dir" "$PWD"; then
    echo "Release check: the release tree's Debian package fails its tests (tests/packaging/test_package.py)" >&2
    exit 1
fi
read_cpu_time
echo "Release check: $(($(date +%s) - start)) s, CPU time $((cpu_user + cpu_system)) s" \
     "(user ${cpu_user} s, system ${cpu_system} s; the release tree's tests ${tests_cpu} s," \
     "its package and the package's tests $((cpu_user + cpu_system - program_cpu - tests_cpu)) s)"
