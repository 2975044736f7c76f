# Named apart from "package", the target that makes the Debian package (cpack).
pellwick_add_benchmark(session_package ${CMAKE_CURRENT_LIST_DIR}/session_package.cpp LINKS pellwick_import pellwick_store)
