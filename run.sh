#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it (arguments go to the program:
# "./run.sh DEBUG" starts it in debug mode).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pellwick-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
. scripts/release-tree.sh
release_configure build
release_build build "$(nproc)"

exec build/bin/pellwick "$@"
