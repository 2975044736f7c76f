pellwick_add_benchmark(histogram_hover "${CMAKE_CURRENT_LIST_DIR}/histogram_hover.cpp" LINKS pellwick_plots)
