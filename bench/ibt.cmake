pellwick_add_benchmark(ibt ${CMAKE_CURRENT_LIST_DIR}/ibt.cpp LINKS pellwick_import)
