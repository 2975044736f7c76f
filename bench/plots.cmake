pellwick_add_benchmark(plots "${CMAKE_CURRENT_LIST_DIR}/plots.cpp" LINKS pellwick_plots)
