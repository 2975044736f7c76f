#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pellwick-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLWICK_TESTS=OFF
cmake --build build -j "$(nproc)"

if [ -x build/app/pellwick ]; then
    exec build/app/pellwick "$@"
fi
echo "The core libraries are built; the program window does not exist yet, so there is nothing to start (./test.sh runs the tests)."
