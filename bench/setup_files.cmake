pellwick_add_benchmark(setup_files ${CMAKE_CURRENT_LIST_DIR}/setup_files.cpp LINKS pellwick_devices)
