pellwick_add_benchmark(store_backup ${CMAKE_CURRENT_SOURCE_DIR}/store_backup.cpp LINKS pellwick_windows)
