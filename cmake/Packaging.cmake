# The installed layout and the Debian package (CPack's DEB generator).
#
# Below the prefix (/usr in the package): the program and its tools in bin/, and in
# share/pellwick/ what the program finds beside its folder (../share/pellwick), as in the build
# tree: the sample session, the driver icons, the translations, the agreement text and, when one
# is given (PELLWICK_AUTOSYNC_MODEL), the video alignment's model. The desktop entry goes to
# share/applications, the program's icon to the hicolor theme. A build with shared libraries
# (the sanitizer build) installs them to lib/pellwick.
#
# The package: scripts/make-deb.sh, or "cpack" in a configured and built tree; it is named
# pellwick_<version>_<architecture>.deb, its version is the program's, its Depends are computed
# from the binaries with dpkg-shlibdeps, plus what the program starts or loads at run time.

install(TARGETS pellwick-autosync RUNTIME DESTINATION bin)
install(DIRECTORY "${PELLWICK_TRANSLATION_DIR}/" DESTINATION share/pellwick/translations
        FILES_MATCHING PATTERN "*.qm")

# The video alignment's trained model, when the builder has one: beside the program in the
# build tree and in the package alike.
set(PELLWICK_AUTOSYNC_MODEL "" CACHE FILEPATH "Trained model of the video alignment, shipped as share/pellwick/autosyncmodel.bin")
if(PELLWICK_AUTOSYNC_MODEL)
    if(NOT EXISTS "${PELLWICK_AUTOSYNC_MODEL}")
        message(FATAL_ERROR "PELLWICK_AUTOSYNC_MODEL: no file ${PELLWICK_AUTOSYNC_MODEL}")
    endif()
    configure_file("${PELLWICK_AUTOSYNC_MODEL}" "${CMAKE_BINARY_DIR}/share/pellwick/autosyncmodel.bin" COPYONLY)
    install(FILES "${PELLWICK_AUTOSYNC_MODEL}" DESTINATION share/pellwick RENAME autosyncmodel.bin)
else()
    # A model copied by an earlier configuration that named one: the program would still find it.
    file(REMOVE "${CMAKE_BINARY_DIR}/share/pellwick/autosyncmodel.bin")
endif()

# What Debian asks of every package: the copyright file, the changelog and a manual page for each
# program, compressed as Debian compresses them (gzip -9n: no name, no time, the same bytes at
# every build).
set(_pellwick_package_docs "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${_pellwick_package_docs}")
configure_file("${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" "${_pellwick_package_docs}/changelog" @ONLY)
function(_pellwick_gzip source target)
    execute_process(COMMAND gzip -9nc INPUT_FILE "${source}" OUTPUT_FILE "${target}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${source}")
    endif()
endfunction()
_pellwick_gzip("${_pellwick_package_docs}/changelog" "${_pellwick_package_docs}/changelog.gz")
foreach(page pellwick pellwick-autosync)
    _pellwick_gzip("${PROJECT_SOURCE_DIR}/packaging/man/${page}.1" "${_pellwick_package_docs}/${page}.1.gz")
    install(FILES "${_pellwick_package_docs}/${page}.1.gz" DESTINATION share/man/man1)
endforeach()
install(FILES "${PROJECT_SOURCE_DIR}/packaging/debian/copyright" "${_pellwick_package_docs}/changelog.gz"
        DESTINATION share/doc/pellwick)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${PROJECT_SOURCE_DIR}/packaging/debian/changelog.in" "${PROJECT_SOURCE_DIR}/packaging/man/pellwick.1"
             "${PROJECT_SOURCE_DIR}/packaging/man/pellwick-autosync.1")

install(FILES "${PROJECT_SOURCE_DIR}/packaging/pellwick.desktop" DESTINATION share/applications)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/packaging/icons/hicolor" DESTINATION share/icons
        FILES_MATCHING PATTERN "pellwick.png")

if(PELLWICK_SHARED_LIBS)
    function(_pellwick_shared_libraries dir result)
        set(found "")
        get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            if(type STREQUAL "SHARED_LIBRARY")
                list(APPEND found ${target})
            endif()
        endforeach()
        get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
        foreach(subdir ${subdirs})
            _pellwick_shared_libraries("${subdir}" below)
            list(APPEND found ${below})
        endforeach()
        set(${result} ${found} PARENT_SCOPE)
    endfunction()
    # The libraries of the program's folders (every folder but the tests', benchmarks' and fuzz
    # programs').
    set(shared_libraries "")
    get_property(top_folders DIRECTORY "${PROJECT_SOURCE_DIR}" PROPERTY SUBDIRECTORIES)
    foreach(dir ${top_folders})
        if(NOT dir MATCHES "^${PROJECT_SOURCE_DIR}/(tests|bench|fuzz)(/|$)")
            _pellwick_shared_libraries("${dir}" libraries)
            list(APPEND shared_libraries ${libraries})
        endif()
    endforeach()
    if(shared_libraries)
        # Each library finds the others beside it (a program's RUNPATH does not reach its
        # libraries' own dependencies).
        set_target_properties(${shared_libraries} PROPERTIES INSTALL_RPATH "$ORIGIN")
        install(TARGETS ${shared_libraries} LIBRARY DESTINATION lib/pellwick)
    endif()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pellwick)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR Pellwick)
set(CPACK_PACKAGE_CONTACT "Pellwick <support@pellwick.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Analysis of data-logger and lap-timer recordings of circuit sessions")
# Lines of at most 80 characters, as Debian's policy asks of a description.
set(CPACK_PACKAGE_DESCRIPTION "Imports logger files and lap-timer downloads, cuts each run into laps
and sectors, keeps them in a local store and shows laps side by side in
graphs, plots, tables and a track map.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Started or loaded at run time, so not found by dpkg-shlibdeps: pkexec installs updates, the SQLite
# driver opens the stores, the multimedia plug-ins play the videos' sound. dpkg-deb, which reads a
# downloaded package, comes with dpkg, an essential package that every system has.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "pkexec, libqt5sql5-sqlite, libqt5multimedia5-plugins")
# The lap timers' Bluetooth link talks to BlueZ's daemon; the links the program shows (the support
# mail, the simulators' and the USB cable's pages, the privacy policy) open through xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "bluez, xdg-utils")
# The generator's "cmake -E env" for every file of the package runs env directly (CPackProject.cmake).
set(CPACK_PROJECT_CONFIG_FILE "${PROJECT_SOURCE_DIR}/cmake/CPackProject.cmake")
set(CPACK_PELLWICK_CMAKE_ENV "${PROJECT_SOURCE_DIR}/cmake/cmake-env.sh")
include(CPack)
