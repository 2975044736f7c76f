# Helpers shared by every folder of the project.

# The Qt headers nearly every translation unit includes; compiled once per target.
set(PELLWICK_PCH_HEADERS
    <QtCore/QString> <QtCore/QList> <QtCore/QMap> <QtCore/QHash> <QtCore/QSet> <QtCore/QVector>
    <QtCore/QVariant> <QtCore/QObject> <QtCore/QDateTime> <QtCore/QByteArray> <QtCore/QDataStream>
    <QtCore/QDebug> <QtCore/QPair> <QtCore/QStringList> <cmath> <limits> <memory> <vector> <algorithm>)

# The test build links about a hundred test programs against the core libraries: shared libraries
# make each of those links cheap. Release builds keep static libraries.
if(NOT DEFINED PELLWICK_SHARED_LIBS)
    set(PELLWICK_SHARED_LIBS ${PELLWICK_SANITIZE})
endif()
set(PELLWICK_SHARED_LIBS ${PELLWICK_SHARED_LIBS} CACHE BOOL "Build the core libraries as shared libraries")
option(PELLWICK_PACK_RELATIVE_RELOCS "Pack the relative relocations of the sanitizer build's shared libraries" ON)

# Unity builds: each library compiles its sources in batches, one translation unit per batch, so the
# headers they share (Qt, the store, the entities) are parsed and their inline code generated once
# per batch instead of once per file. scripts/unity_groups.py picks the batches at configure time:
# files whose file-local names (anonymous namespace, static) could meet stay apart, and a file that
# defines macros compiles alone. After adding such a name to a source, configure again (or the
# compiler may report it as defined twice).
option(PELLWICK_UNITY "Compile the libraries in batches (unity build)" ON)
set(PELLWICK_UNITY_BATCH 16 CACHE STRING "Most sources per unity batch")
# The test programs compile the files of a folder in batches too (see pellwick_add_tests).
option(PELLWICK_TEST_UNITY "Compile each test program's files in batches (unity build)" ON)
if(PELLWICK_UNITY OR PELLWICK_TEST_UNITY)
    # The batching script runs once per library: the system's interpreter starts several times
    # faster than a version manager's wrapper that may come first on the PATH.
    if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
        set(Python3_EXECUTABLE /usr/bin/python3)
    endif()
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    set_property(DIRECTORY "${PROJECT_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 "${PROJECT_SOURCE_DIR}/scripts/unity_groups.py")
endif()

# pellwick_unity_batches(<target> <sources...>): compiles the target's sources in safe batches.
function(pellwick_unity_batches target)
    set(batched "")
    foreach(source ${ARGN})
        # Sources with options of their own compile alone.
        get_source_file_property(definitions "${source}" COMPILE_DEFINITIONS)
        get_source_file_property(options "${source}" COMPILE_OPTIONS)
        if(source MATCHES "\\.cpp$" AND NOT definitions AND NOT options)
            list(APPEND batched "${source}")
        endif()
    endforeach()
    if(NOT batched)
        return()
    endif()
    execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/unity_groups.py"
                            ${PELLWICK_UNITY_BATCH} ${batched}
                    OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "scripts/unity_groups.py failed for ${target}")
    endif()
    string(REPLACE "\n" ";" lines "${lines}")
    foreach(line ${lines})
        string(REGEX MATCH "^(.*)[|]([0-9]+)$" grouped "${line}")
        if(grouped)
            set_source_files_properties("${CMAKE_MATCH_1}" TARGET_DIRECTORY ${target}
                                        PROPERTIES UNITY_GROUP "batch${CMAKE_MATCH_2}")
        endif()
    endforeach()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

# pellwick_test_unity_batches(<target> <sources...>): compiles a test program's sources in safe
# batches; files that open the same namespaces (using namespace) may share one. The batches of every
# test program are chosen together when the top folder is done (one run of the script).
function(pellwick_test_unity_batches target)
    get_property(targets GLOBAL PROPERTY PELLWICK_TEST_UNITY_TARGETS)
    if(NOT targets)
        cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _pellwick_test_unity_batches)
    endif()
    set_property(GLOBAL APPEND PROPERTY PELLWICK_TEST_UNITY_TARGETS ${target})
    set_property(GLOBAL PROPERTY PELLWICK_TEST_UNITY_SOURCES_${target} ${ARGN})
endfunction()

function(_pellwick_test_unity_batches)
    get_property(targets GLOBAL PROPERTY PELLWICK_TEST_UNITY_TARGETS)
    set(arguments "")
    foreach(target ${targets})
        get_property(sources GLOBAL PROPERTY PELLWICK_TEST_UNITY_SOURCES_${target})
        list(APPEND arguments --next ${sources})
    endforeach()
    execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/scripts/unity_groups.py"
                            --share-using ${PELLWICK_UNITY_BATCH} ${arguments}
                    OUTPUT_VARIABLE lines RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "scripts/unity_groups.py failed for the test programs")
    endif()
    string(REPLACE "\n" ";" lines "${lines}")
    # One line per source, in the order given: each target's lines follow each other.
    set(index 0)
    foreach(target ${targets})
        get_property(sources GLOBAL PROPERTY PELLWICK_TEST_UNITY_SOURCES_${target})
        foreach(source ${sources})
            list(GET lines ${index} line)
            math(EXPR index "${index} + 1")
            string(REGEX MATCH "^(.*)[|]([0-9]*)$" matched "${line}")
            if(NOT matched OR NOT CMAKE_MATCH_1 STREQUAL source)
                message(FATAL_ERROR "scripts/unity_groups.py: unexpected line '${line}' for ${source}")
            endif()
            if(NOT CMAKE_MATCH_2 STREQUAL "")
                set_source_files_properties("${source}" TARGET_DIRECTORY ${target}
                                            PROPERTIES UNITY_GROUP "batch${CMAKE_MATCH_2}")
            endif()
        endforeach()
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    endforeach()
endfunction()

# The headers nearly every test includes, compiled once for all test programs (see
# pellwick_test_pch in tests/support).
set(PELLWICK_TEST_PCH_HEADERS ${PELLWICK_PCH_HEADERS} <QtCore/QCoreApplication> <QtCore/QFile> <QtCore/QDir>
    <gtest/gtest.h> <gmock/gmock.h>)

# pellwick_trim_autogen(<target>): a target whose own sources declare no Qt meta-object (and
# include no .moc, .ui or .qrc) does without the automatic moc, uic and rcc steps: each would cost a
# scan, a compiler run for the moc definitions and the compile of an empty moc unit per program.
# Runs when the calling folder is done, so sources added later (target_sources) are seen too.
function(pellwick_trim_autogen target)
    cmake_language(EVAL CODE "cmake_language(DEFER CALL _pellwick_trim_autogen [[${target}]])")
endfunction()

function(_pellwick_trim_autogen target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source ${sources})
        if(source MATCHES "^\\$<")
            continue()
        endif()
        if(NOT IS_ABSOLUTE "${source}")
            set(source "${source_dir}/${source}")
        endif()
        if(source MATCHES "\\.(qrc|ui)$")
            return()
        endif()
        set(candidates "${source}")
        if(source MATCHES "\\.cpp$")
            string(REGEX REPLACE "\\.cpp$" ".h" header "${source}")
            list(APPEND candidates "${header}")
        endif()
        foreach(file ${candidates})
            if(EXISTS "${file}")
                file(STRINGS "${file}" uses REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include +[\"<](moc_|ui_)|\\.moc[\">]")
                if(uses)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# _pellwick_pch_target(<target> <whose>): a static library of one empty source, built only for the
# precompiled header that other targets reuse (REUSE_FROM), linked with Qt Core for its settings.
# The caller adds the headers.
function(_pellwick_pch_target target whose)
    set(source "${PROJECT_BINARY_DIR}/${target}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "// The precompiled header of the ${whose} is built with this empty source.\n")
    endif()
    add_library(${target} STATIC "${source}")
    target_link_libraries(${target} PRIVATE Qt5::Core)
    set_target_properties(${target} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
endfunction()

# pellwick_pch_uncached(<target>): the target's precompiled header is always compiled, never taken
# from the compiler cache. For a header that includes the checkout's own headers: it records their
# absolute paths, and the cache shares results between checkouts in other folders (it hashes paths
# relative to the checkout), so a cached one would name another checkout's headers and a source
# including one of them again would define its classes twice. (The libraries' header holds only
# Qt and standard headers, the same for every checkout.)
function(pellwick_pch_uncached target)
    set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER "")
endfunction()

# The precompiled header of every library: the same Qt and standard headers for all, so it is
# compiled once (each library compiling its own cost about as much as a large source file each).
# The libraries differ only in Qt's *_LIB definitions and their own export macro, which none of
# these headers looks at (GCC accepts the header then). It is position independent exactly when
# the libraries are (shared).
function(_pellwick_library_pch)
    if(TARGET pellwick_library_pch)
        return()
    endif()
    _pellwick_pch_target(pellwick_library_pch libraries)
    set_target_properties(pellwick_library_pch PROPERTIES POSITION_INDEPENDENT_CODE ${PELLWICK_SHARED_LIBS})
    target_precompile_headers(pellwick_library_pch PRIVATE ${PELLWICK_PCH_HEADERS})
endfunction()

# pellwick_add_library(<target> [INCLUDE_ROOT <dir>] LINKS <libs...> [PRIVATE_LINKS <libs...>]
#                      [EXCLUDE <files...>])
# Builds every .cpp/.h/.qrc of the calling folder (recursively) into one static library.
# Subfolders with a CMakeLists.txt of their own build their own library and are left out.
# LINKS are the libraries its headers need (handed on to every user); PRIVATE_LINKS those only
# its sources use. EXCLUDE names files of the folder (relative to it) that another target builds.
# Headers are included by their path below the include root, by default the parent of the
# calling folder ("model/views/DataView.h" for core/model); the application passes its own folder
# ("settings/JyxSettings.h" for app/settings).
function(pellwick_add_library target)
    cmake_parse_arguments(ARG "" "INCLUDE_ROOT" "LINKS;PRIVATE_LINKS;EXCLUDE" ${ARGN})
    if(ARG_INCLUDE_ROOT)
        get_filename_component(include_root "${ARG_INCLUDE_ROOT}" ABSOLUTE)
    else()
        get_filename_component(include_root "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
         "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc" "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
    list(FILTER sources EXCLUDE REGEX "/(build|build-[^/]*)/")
    foreach(excluded ${ARG_EXCLUDE})
        list(REMOVE_ITEM sources "${CMAKE_CURRENT_SOURCE_DIR}/${excluded}")
    endforeach()
    file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt")
    foreach(list_file ${own_lists})
        get_filename_component(sub_dir "${list_file}" DIRECTORY)
        set(kept "")
        foreach(source ${sources})
            string(FIND "${source}" "${sub_dir}/" at)
            if(NOT at EQUAL 0)
                list(APPEND kept "${source}")
            endif()
        endforeach()
        set(sources ${kept})
    endforeach()
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled)
        # A folder that has no sources yet still offers its headers.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${include_root}")
        target_link_libraries(${target} INTERFACE ${ARG_LINKS})
        return()
    endif()
    if(PELLWICK_SHARED_LIBS)
        add_library(${target} SHARED ${sources})
        if(PELLWICK_SANITIZE AND PELLWICK_PACK_RELATIVE_RELOCS)
            # Nearly all of a sanitized library's relocations are relative ones (the undefined-
            # behaviour checks' source locations): packed, they are a fraction of a megabyte
            # instead of tens, which every test program's start reads and dpkg-shlibdeps lists
            # line by line. The gold linker cannot pack them.
            target_link_options(${target} PRIVATE -fuse-ld=bfd -Wl,-z,pack-relative-relocs)
        endif()
    else()
        # Compiled resources register themselves from a static initialiser, which the linker drops
        # from an archive when nothing names it: they go to every program that links the library
        # as object files instead, so icons and scripts are found whoever uses them.
        set(resources ${sources})
        list(FILTER resources INCLUDE REGEX "\\.qrc$")
        if(resources)
            list(REMOVE_ITEM sources ${resources})
            add_library(${target}_resources OBJECT ${resources})
            target_link_libraries(${target}_resources PRIVATE Qt5::Core)
        endif()
        add_library(${target} STATIC ${sources})
        if(resources)
            target_sources(${target} INTERFACE $<TARGET_OBJECTS:${target}_resources>)
        endif()
    endif()
    target_include_directories(${target} PUBLIC "${include_root}")
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        _pellwick_library_pch()
        target_precompile_headers(${target} REUSE_FROM pellwick_library_pch)
    else()
        # Clang checks the macro definitions of a precompiled header more strictly (the fuzz build).
        target_precompile_headers(${target} PRIVATE ${PELLWICK_PCH_HEADERS})
    endif()
    if(PELLWICK_UNITY)
        pellwick_unity_batches(${target} ${sources})
    endif()
endfunction()

# _pellwick_moc_without_pch(<target>): the moc unit of a test target compiles without the test
# precompiled header. The tests include their moc output into their own files (a .moc per file),
# so the unit is empty nearly always, and loading the large header would be all its cost.
function(_pellwick_moc_without_pch target)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp" TARGET_DIRECTORY ${target}
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# _pellwick_test_code_options(<target>): in the sanitizer build, the tests' own code checks its
# memory accesses through calls into the sanitizer's runtime instead of inline code: the same
# checks, about a sixteenth less to compile (test code is little of what runs; the libraries
# keep the inline checks).
function(_pellwick_test_code_options target)
    if(PELLWICK_SANITIZE)
        target_compile_options(${target} PRIVATE
            $<$<CXX_COMPILER_ID:GNU>:--param=asan-instrumentation-with-call-threshold=0>)
    endif()
endfunction()

# pellwick_add_tests(LINKS <libs...> [GUI])
# The test_*.cpp files of the calling folder and of each of its subfolders are linked into one test
# program per folder (<folder>_tests, e.g. core_store_rows_tests), with the given libraries and the
# test main (which isolates HOME and the data folders in a temporary folder): one link per folder
# instead of one per file. CTest still runs every file as a test of its own, named as before
# (<folder>_test_<Name>, e.g. core_store_rows_test_SqliteTrack), in a process of its own that runs
# only the tests that file defines (see pellwick_add_test_program); a program named in
# PELLWICK_ONE_PROCESS_TESTS runs whole as one CTest test named after it instead (see
# tests/CMakeLists.txt). The support_* files of the calling folder are built once, into objects
# every one of those programs links. The programs share one precompiled header.
# pellwick_test_program() gives the program of a test file.
function(pellwick_add_tests)
    cmake_parse_arguments(ARG "GUI" "" "LINKS" ${ARGN})
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp")
    file(GLOB helpers CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp"
                                        "${CMAKE_CURRENT_SOURCE_DIR}/support_*.h")
    if(ARG_GUI)
        set(main pellwick_test_main_gui)
    else()
        set(main pellwick_test_main)
    endif()
    file(RELATIVE_PATH folder "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REPLACE "/" "_" folder "${folder}")
    set(helper_sources ${helpers})
    list(FILTER helper_sources INCLUDE REGEX "\\.cpp$")
    set(support "")
    if(helper_sources)
        set(support "${folder}_test_support")
        # Objects, not an archive: every support file is linked, also one that only registers at start-up.
        add_library(${support} OBJECT ${helpers})
        target_include_directories(${support} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
        target_link_libraries(${support} PUBLIC ${ARG_LINKS} ${main})
        target_precompile_headers(${support} REUSE_FROM pellwick_test_pch)
        _pellwick_test_code_options(${support})
        pellwick_trim_autogen(${support})
        _pellwick_moc_without_pch(${support})
    endif()
    set(test_dirs "")
    foreach(test_source ${tests})
        get_filename_component(test_dir "${test_source}" DIRECTORY)
        list(APPEND test_dirs "${test_dir}")
    endforeach()
    list(REMOVE_DUPLICATES test_dirs)
    foreach(test_dir ${test_dirs})
        set(dir_tests "")
        foreach(test_source ${tests})
            get_filename_component(source_dir "${test_source}" DIRECTORY)
            if(source_dir STREQUAL test_dir)
                list(APPEND dir_tests "${test_source}")
            endif()
        endforeach()
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${test_dir}")
        string(REPLACE "/" "_" prefix "${rel}")
        set(program "${prefix}_tests")
        add_executable(${program} ${dir_tests})
        target_include_directories(${program} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
        target_link_libraries(${program} PRIVATE ${support} ${ARG_LINKS} ${main})
        target_precompile_headers(${program} REUSE_FROM pellwick_test_pch)
        _pellwick_test_code_options(${program})
        pellwick_trim_autogen(${program})
        _pellwick_moc_without_pch(${program})
        if(PELLWICK_TEST_UNITY)
            pellwick_test_unity_batches(${program} ${dir_tests})
            # GCC takes a test file included into a batch for a header, and warns that each test
            # (a class with linkage) derives from a fixture in an anonymous namespace: true of
            # every TEST_F whose fixture is file-local, and harmless.
            target_compile_options(${program} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        endif()
        set(sources "")
        foreach(test_source ${dir_tests})
            get_filename_component(name "${test_source}" NAME_WE)
            file(RELATIVE_PATH source "${PROJECT_SOURCE_DIR}/tests" "${test_source}")
            set_property(GLOBAL PROPERTY PELLWICK_TEST_PROGRAM_${prefix}_${name} ${program})
            list(APPEND sources "${source}")
        endforeach()
        pellwick_add_file_tests(${program} ${prefix} ${sources})
    endforeach()
endfunction()

# pellwick_add_file_tests(<program> <prefix> <test files below tests/...>): the CTest tests of a
# test program: one named after the program when it is listed in PELLWICK_ONE_PROCESS_TESTS (and
# PELLWICK_TEST_PER_FILE is off), else one per file, named <prefix>_<file name>.
function(pellwick_add_file_tests program prefix)
    if(NOT PELLWICK_TEST_PER_FILE AND program IN_LIST PELLWICK_ONE_PROCESS_TESTS)
        pellwick_add_test_program(${program})
        return()
    endif()
    foreach(source ${ARGN})
        get_filename_component(name "${source}" NAME_WE)
        pellwick_add_test_program(${prefix}_${name} PROGRAM ${program} SOURCE "${source}")
    endforeach()
endfunction()

# pellwick_test_program(<test name> <variable>): sets <variable> to the program that holds the
# given test file's tests (e.g. core_store_rows_tests for core_store_rows_test_SqliteTrack), or to
# an empty string when there is no such test. Dependencies, definitions and extra sources a test
# file needs go to that program.
function(pellwick_test_program test variable)
    get_property(program GLOBAL PROPERTY PELLWICK_TEST_PROGRAM_${test})
    set(${variable} "${program}" PARENT_SCOPE)
endfunction()

# pellwick_add_test_program(<name> [PROGRAM <target>] [SOURCE <file below tests/>]): runs a
# GoogleTest program as one CTest test named <name>, with the environment the tests expect; the
# program is <name> unless PROGRAM names another. With SOURCE, the program runs only the tests that
# file defines. Every case runs in that one process: starting a sanitized Qt program and its leak
# check at exit cost about a second each, so a process per case would spend more time starting
# than testing. To run one case:
#   <build>/tests/<folder>/<program> --gtest_filter='Suite.Case'
function(pellwick_add_test_program name)
    cmake_parse_arguments(ARG "" "PROGRAM;SOURCE" "" ${ARGN})
    set(program ${name})
    if(ARG_PROGRAM)
        set(program ${ARG_PROGRAM})
    endif()
    set(select "")
    if(ARG_SOURCE)
        set(select "--pellwick_test_source=${ARG_SOURCE}")
    endif()
    add_test(NAME ${name} COMMAND ${program} --gtest_color=no ${select})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELLWICK_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# pellwick_add_benchmark(<name> <source> LINKS <libs...> [SMOKE <arguments...>])
# With the tests, the program also runs once as the test bench.<name> (scripts/bench_smoke.py:
# --benchmark_min_time=0, PELLWICK_BENCH_SMOKE=1 and the SMOKE arguments, e.g. a filter for the
# smallest sizes), so that a benchmark that no longer runs fails the tests.
function(pellwick_add_benchmark name source)
    cmake_parse_arguments(ARG "" "" "LINKS;SMOKE" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
    pellwick_trim_autogen(${name})
    _pellwick_benchmark_options(${name})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        _pellwick_bench_pch()
        target_precompile_headers(${name} REUSE_FROM pellwick_bench_pch)
    endif()
    if(PELLWICK_TESTS)
        find_package(Python3 REQUIRED COMPONENTS Interpreter)
        add_test(NAME bench.${name} COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/scripts/bench_smoke.py"
                                            $<TARGET_FILE:${name}> ${ARG_SMOKE})
        set_tests_properties(bench.${name} PROPERTIES LABELS bench ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    endif()
endfunction()

# _pellwick_benchmark_options(<target>): the compile options of a benchmark's own code.
function(_pellwick_benchmark_options target)
    if(PELLWICK_SANITIZE)
        # The sanitizer build compiles the benchmarks only to keep them building: they are measured
        # in release builds, never run here. Their own code goes without the sanitizers'
        # instrumentation and debug information, which made them a fifth of that build; they still
        # link against the sanitized libraries and runtime.
        target_compile_options(${target} PRIVATE -fno-sanitize=all -g0)
    endif()
endfunction()

# The precompiled header every benchmark reuses: the Qt, benchmark and core headers most of them
# include, parsed once instead of once per program (parsing was four fifths of compiling one).
# Built with the benchmarks' own options and the narrowest definitions (Qt Core's only: GCC
# refuses the header for a program that lacks a definition the header was built with, such as
# QT_WIDGETS_LIB), and the include folders of every module the headers need; the core's include
# folder, not the libraries' settings.
function(_pellwick_bench_pch)
    if(TARGET pellwick_bench_pch)
        return()
    endif()
    _pellwick_pch_target(pellwick_bench_pch benchmarks)
    pellwick_pch_uncached(pellwick_bench_pch)
    target_include_directories(pellwick_bench_pch PRIVATE "${PROJECT_SOURCE_DIR}/core"
        "$<TARGET_PROPERTY:Qt5::Widgets,INTERFACE_INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:Qt5::Sql,INTERFACE_INCLUDE_DIRECTORIES>"
        "$<TARGET_PROPERTY:benchmark::benchmark,INTERFACE_INCLUDE_DIRECTORIES>")
    _pellwick_benchmark_options(pellwick_bench_pch)
    target_precompile_headers(pellwick_bench_pch PRIVATE ${PELLWICK_PCH_HEADERS}
        <benchmark/benchmark.h> <QtCore/QCoreApplication> <QtCore/QTemporaryDir> <QtCore/QFile> <QtCore/QDir>
        <QtCore/QElapsedTimer> <QtCore/QProcess> <QtWidgets/QApplication> <QtWidgets/QWidget>
        "${PROJECT_SOURCE_DIR}/core/model/foundation/Exception.h"
        "${PROJECT_SOURCE_DIR}/core/model/foundation/TimeConstants.h"
        "${PROJECT_SOURCE_DIR}/core/model/values/Data.h"
        "${PROJECT_SOURCE_DIR}/core/model/storage/MemoryStore.h"
        "${PROJECT_SOURCE_DIR}/core/model/entities/Run.h"
        "${PROJECT_SOURCE_DIR}/core/model/entities/Lap.h"
        "${PROJECT_SOURCE_DIR}/core/model/channels/Channel.h"
        "${PROJECT_SOURCE_DIR}/core/store/engine/SqliteStore.h")
endfunction()
