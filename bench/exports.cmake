pellwick_add_benchmark(exports "${CMAKE_CURRENT_LIST_DIR}/exports.cpp" LINKS pellwick_model
                       SMOKE "--benchmark_filter=/10$")
