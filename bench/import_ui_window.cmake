pellwick_add_benchmark(import_ui_window "${CMAKE_CURRENT_LIST_DIR}/import_ui_window.cpp" LINKS pellwick_windows)
