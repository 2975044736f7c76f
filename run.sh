#!/usr/bin/env bash
# Installs what is missing, builds the release program and starts it (arguments go to the program:
# "./run.sh DEBUG" starts it in debug mode).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh

. scripts/compiler-cache.sh
. scripts/release-tree.sh
release_configure build
release_build build "$(nproc)"

exec build/bin/pellwick "$@"
