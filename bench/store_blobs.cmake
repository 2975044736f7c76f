pellwick_add_benchmark(store_blobs "${CMAKE_CURRENT_LIST_DIR}/store_blobs.cpp" LINKS pellwick_store)
