pellwick_add_benchmark(commonplot "${CMAKE_CURRENT_LIST_DIR}/commonplot.cpp" LINKS pellwick_plots)
