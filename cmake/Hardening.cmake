# Debian's hardening of the programs, with the flags Debian's own packages are built with
# (dpkg-buildflags, all hardening features): fortified string and memory functions, stack
# protection, format checks, and a read-only relocation table bound at start (relro, bindnow).
# Lintian reports a package whose programs lack any of them (tests/packaging/test_package.py).
#
# Only the hardening is taken: the optimisation and debug information stay the build type's, and
# the flags that make builds reproducible (the checkout's path mapped away) are left out, so that
# the compiler cache still shares objects between checkouts. The fortified functions need an
# optimised build: a Debug configuration goes without them. The sanitizer and fuzz builds take
# none of this (see the top-level CMakeLists.txt).

find_program(PELLWICK_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT PELLWICK_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "dpkg-buildflags (package dpkg-dev, scripts/install-deps.sh) gives the hardening flags; "
                        "configure with -DPELLWICK_HARDENING=OFF to build without them")
endif()

function(_pellwick_buildflags variable result)
    execute_process(COMMAND env -u DEB_BUILD_OPTIONS "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
                            "DEB_CFLAGS_MAINT_STRIP=-g -O2" "DEB_CXXFLAGS_MAINT_STRIP=-g -O2"
                            "${PELLWICK_DPKG_BUILDFLAGS}" --get ${variable}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "dpkg-buildflags --get ${variable} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(${result} ${flags} PARENT_SCOPE)
endfunction()

_pellwick_buildflags(CPPFLAGS PELLWICK_HARDENING_CPPFLAGS)
_pellwick_buildflags(CXXFLAGS PELLWICK_HARDENING_CXXFLAGS)
_pellwick_buildflags(LDFLAGS PELLWICK_HARDENING_LDFLAGS)
foreach(flag ${PELLWICK_HARDENING_CPPFLAGS})
    if(flag MATCHES "^-D_FORTIFY_SOURCE")
        add_compile_options($<$<NOT:$<CONFIG:Debug>>:${flag}>)
    else()
        add_compile_options(${flag})
    endif()
endforeach()
add_compile_options(${PELLWICK_HARDENING_CXXFLAGS})
add_link_options(${PELLWICK_HARDENING_LDFLAGS})
string(JOIN " " hardening ${PELLWICK_HARDENING_CPPFLAGS} ${PELLWICK_HARDENING_CXXFLAGS} ${PELLWICK_HARDENING_LDFLAGS})
message(STATUS "Hardening: ${hardening}")
