pellwick_add_benchmark(export_hour "${CMAKE_CURRENT_LIST_DIR}/export_hour.cpp"
                       LINKS pellwick_mainwindow pellwick_import pellwick_store SMOKE "--benchmark_filter=.")
