pellwick_add_benchmark(csv ${CMAKE_CURRENT_LIST_DIR}/csv.cpp LINKS pellwick_import)
