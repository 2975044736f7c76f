pellwick_add_benchmark(data_lookup "${CMAKE_CURRENT_LIST_DIR}/data_lookup.cpp" LINKS pellwick_model)
