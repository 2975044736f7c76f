pellwick_add_benchmark(remote_log ${CMAKE_CURRENT_LIST_DIR}/remote_log.cpp LINKS pellwick_app)
