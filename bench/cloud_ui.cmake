pellwick_add_benchmark(cloud_ui "${CMAKE_CURRENT_LIST_DIR}/cloud_ui.cpp" LINKS pellwick_app pellwick_import
                       SMOKE "--benchmark_filter=/500$")
