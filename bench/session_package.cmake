pellwick_add_benchmark(package ${CMAKE_CURRENT_LIST_DIR}/package.cpp LINKS pellwick_import pellwick_store)
