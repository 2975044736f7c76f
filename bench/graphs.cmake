pellwick_add_benchmark(graphs "${CMAKE_CURRENT_LIST_DIR}/graphs.cpp" LINKS pellwick_plots
                       SMOKE "--benchmark_filter=/2$|PlayTick")
