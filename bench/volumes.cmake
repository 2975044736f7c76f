pellwick_add_benchmark(volumes ${CMAKE_CURRENT_LIST_DIR}/volumes.cpp LINKS pellwick_app)
