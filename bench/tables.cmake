pellwick_add_benchmark(tables "${CMAKE_CURRENT_LIST_DIR}/tables.cpp" LINKS pellwick_windows)
