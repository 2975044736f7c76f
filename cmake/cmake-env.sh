#!/bin/sh
# Stands in for cmake while cpack makes the Debian package (see CPackProject.cmake):
# "-E env NAME=VALUE... command..." runs the command with env; anything else goes to cmake.
if [ "$1" = -E ] && [ "$2" = env ]; then
    shift 2
    exec env "$@"
fi
exec "${PELLWICK_REAL_CMAKE:-cmake}" "$@"
