pellwick_add_benchmark(graphs "${CMAKE_CURRENT_LIST_DIR}/graphs.cpp" LINKS pellwick_plots)
