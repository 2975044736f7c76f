pellwick_add_benchmark(trackmap "${CMAKE_CURRENT_LIST_DIR}/trackmap.cpp" LINKS pellwick_plots)
