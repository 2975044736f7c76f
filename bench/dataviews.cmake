pellwick_add_benchmark(dataviews "${CMAKE_CURRENT_LIST_DIR}/dataviews.cpp" LINKS pellwick_model)
