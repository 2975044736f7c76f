pellwick_add_benchmark(library_drivers "${CMAKE_CURRENT_LIST_DIR}/library_drivers.cpp"
                       LINKS pellwick_librarydialogs pellwick_store pellwick_import)
