pellwick_add_benchmark(setup_window ${CMAKE_CURRENT_LIST_DIR}/setup_window.cpp LINKS pellwick_setup pellwick_devices
                       SMOKE "--benchmark_filter=ReadsAlone|OpenWindow|RefreshSync/50/")
