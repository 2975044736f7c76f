pellwick_add_benchmark(state ${CMAKE_CURRENT_LIST_DIR}/state.cpp LINKS pellwick_app)
