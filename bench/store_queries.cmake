pellwick_add_benchmark(store_queries "${CMAKE_CURRENT_LIST_DIR}/store_queries.cpp" LINKS pellwick_store pellwick_import)
