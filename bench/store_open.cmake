pellwick_add_benchmark(store_open ${CMAKE_CURRENT_SOURCE_DIR}/store_open.cpp LINKS pellwick_store pellwick_import)
