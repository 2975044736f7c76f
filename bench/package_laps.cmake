pellwick_add_benchmark(package_laps ${CMAKE_CURRENT_LIST_DIR}/package_laps.cpp LINKS pellwick_import pellwick_store)
