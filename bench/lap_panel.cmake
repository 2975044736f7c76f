pellwick_add_benchmark(lap_panel "${CMAKE_CURRENT_LIST_DIR}/lap_panel.cpp" LINKS pellwick_windows)
