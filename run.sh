#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it (arguments go to the program:
# "./run.sh DEBUG" starts it in debug mode). Environment: PELLWICK_JOBS (build jobs, default nproc),
# PELLWICK_AUTOSYNC_MODEL (a trained video alignment model the program finds beside it).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

. scripts/compiler-cache.sh
. scripts/release-tree.sh
release_configure build
release_build build "${PELLWICK_JOBS:-$(nproc)}"

exec build/bin/pellwick "$@"
