pellwick_add_benchmark(cloud_sync "${CMAKE_CURRENT_LIST_DIR}/cloud_sync.cpp" LINKS pellwick_cloud pellwick_import
                       SMOKE "--benchmark_filter=/100/")
