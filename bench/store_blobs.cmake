pellwick_add_benchmark(store_blobs "${CMAKE_CURRENT_LIST_DIR}/store_blobs.cpp" LINKS pellwick_store
                       SMOKE "--benchmark_filter=^(memcpy|encode|decode)|getObject/256$")
