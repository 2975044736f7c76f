#!/usr/bin/env bash
# Builds the Debian package of the program from the release tree (the tree of ./run.sh, build/):
#   ./scripts/make-deb.sh        writes build/pellwick_<version>_<architecture>.deb
# Install it with: sudo apt install ./build/pellwick_<version>_<architecture>.deb
# Environment: PELLWICK_JOBS (build jobs, default nproc); PELLWICK_AUTOSYNC_MODEL, when set, names
# the video alignment's trained model to ship in the package; unset, no model ships, even when an
# earlier build named one (scripts/release-tree.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh

. scripts/compiler-cache.sh
. scripts/release-tree.sh

release_configure build
release_build build "${PELLWICK_JOBS:-$(nproc)}"
(cd build && cpack -G DEB)
ls build/pellwick_*.deb
