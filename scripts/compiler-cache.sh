# The compiler cache every build of this checkout shares (ccache, when installed). Sourced, not
# run, from the checkout's top folder; a value already in the environment is kept.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/pellwick-ccache}
export CCACHE_SLOPPINESS=pch_defines,time_macros
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
