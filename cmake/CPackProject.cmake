# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE, see Packaging.cmake).
#
# The Debian generator asks `file` for the type of every file of the package (to hand the programs
# and libraries to dpkg-shlibdeps), each time through `${CMAKE_COMMAND} -E env LC_ALL=C file <f>`.
# With several hundred icons in the package, starting cmake for each file (about 0.2 CPU-s) was
# most of the package's time. While cpack runs, that command is cmake-env.sh, which runs `env`
# directly for `-E env` and hands any other command to cmake.
if(CPACK_PELLWICK_CMAKE_ENV AND NOT CMAKE_COMMAND STREQUAL CPACK_PELLWICK_CMAKE_ENV)
    set(ENV{PELLWICK_REAL_CMAKE} "${CMAKE_COMMAND}")
    set(CMAKE_COMMAND "${CPACK_PELLWICK_CMAKE_ENV}")
endif()
