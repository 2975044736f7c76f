# Helpers shared by every folder of the project.

# The Qt headers nearly every translation unit includes; compiled once per target.
set(PELLWICK_PCH_HEADERS
    <QtCore/QString> <QtCore/QList> <QtCore/QMap> <QtCore/QHash> <QtCore/QSet> <QtCore/QVector>
    <QtCore/QVariant> <QtCore/QObject> <QtCore/QDateTime> <QtCore/QByteArray> <QtCore/QDataStream>
    <QtCore/QDebug> <QtCore/QPair> <QtCore/QStringList> <cmath> <limits> <memory> <vector> <algorithm>)

# pellwick_add_library(<target> LINKS <libs...> [PRIVATE_LINKS <libs...>])
# Builds every .cpp/.h/.qrc of the calling folder (recursively) into one static library.
# LINKS are the libraries its headers need (handed on to every user); PRIVATE_LINKS those only
# its sources use.
function(pellwick_add_library target)
    cmake_parse_arguments(ARG "" "" "LINKS;PRIVATE_LINKS" ${ARGN})
    # Headers are included by their path below the top folder: "model/views/DataView.h".
    get_filename_component(include_root "${CMAKE_CURRENT_SOURCE_DIR}/.." ABSOLUTE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
         "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc" "${CMAKE_CURRENT_SOURCE_DIR}/*.ui")
    list(FILTER sources EXCLUDE REGEX "/(build|build-[^/]*)/")
    set(compiled ${sources})
    list(FILTER compiled INCLUDE REGEX "\\.cpp$")
    if(NOT compiled)
        # A folder that has no sources yet still offers its headers.
        add_library(${target} INTERFACE)
        target_include_directories(${target} INTERFACE "${include_root}")
        target_link_libraries(${target} INTERFACE ${ARG_LINKS})
        return()
    endif()
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${include_root}")
    target_link_libraries(${target} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    target_precompile_headers(${target} PRIVATE ${PELLWICK_PCH_HEADERS})
endfunction()

# pellwick_add_tests(LINKS <libs...> [GUI])
# Every test_*.cpp of the calling folder and its subfolders becomes its own test program linked
# with the given libraries and the test main (which isolates HOME and the data folders in a
# temporary folder). The support_* files of the calling folder are built into each of them.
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
    foreach(test_source ${tests})
        get_filename_component(name "${test_source}" NAME_WE)
        get_filename_component(test_dir "${test_source}" DIRECTORY)
        file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}/tests" "${test_dir}")
        string(REPLACE "/" "_" prefix "${rel}")
        set(target "${prefix}_${name}")
        add_executable(${target} ${test_source} ${helpers})
        target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
        target_link_libraries(${target} PRIVATE ${ARG_LINKS} ${main})
        gtest_discover_tests(${target}
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;PELLWICK_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    endforeach()
endfunction()

# pellwick_add_benchmark(<name> <source> LINKS <libs...>)
function(pellwick_add_benchmark name source)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE ${ARG_LINKS} benchmark::benchmark)
endfunction()
