pellwick_add_benchmark(main_window_cursor "${CMAKE_CURRENT_LIST_DIR}/main_window_cursor.cpp"
                       LINKS pellwick_mainwindow pellwick_import pellwick_store SMOKE "--benchmark_filter=/2/")
