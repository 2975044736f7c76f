# The release tree: how ./run.sh and CI (.ci/run) configure and build it, and how the Debian
# package is made from it. Sourced, not run; the caller sits in the checkout's top folder.
#
#   release_configure <folder> [cmake options...]
#                                     configures and generates the release tree in <folder>
#   release_build <folder> <jobs>     builds what a user runs: the program and its tools
#
# The tree has no tests. Its benchmarks are configured but not built by release_build; those
# needing the tests' support (the loopback server, the fake cloud) are left out of it. They are
# built on request: cmake --build <folder> --target benchmarks

PELLWICK_RELEASE_OPTIONS=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DPELLWICK_TESTS=OFF -DPELLWICK_BENCH=ON)
# The program, its tools and what the program finds beside it (sample session, translations,
# icons, agreement text), which the program target depends on.
PELLWICK_RELEASE_TARGETS=(pellwick pellwick-autosync)

# The video alignment's model follows PELLWICK_AUTOSYNC_MODEL at every configuration: when the
# variable is unset or empty, a model named by an earlier one is dropped from the tree (and so from
# the package and from what the program finds beside it).
release_configure() {
    local folder=$1
    shift
    local model=
    if [ -n "${PELLWICK_AUTOSYNC_MODEL:-}" ]; then
        model=$(realpath "$PELLWICK_AUTOSYNC_MODEL")
    fi
    cmake -S . -B "$folder" "${PELLWICK_RELEASE_OPTIONS[@]}" -DPELLWICK_AUTOSYNC_MODEL="$model" "$@"
}

release_build() {
    cmake --build "$1" -j "$2" --target "${PELLWICK_RELEASE_TARGETS[@]}"
}
