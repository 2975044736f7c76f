pellwick_add_benchmark(store_laps "${CMAKE_CURRENT_LIST_DIR}/store_laps.cpp" LINKS pellwick_store pellwick_import
                       SMOKE "--benchmark_filter=LoadLapList|laps:8192/")
