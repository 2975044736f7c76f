pellwick_add_benchmark(store_upgrade ${CMAKE_CURRENT_SOURCE_DIR}/store_upgrade.cpp LINKS pellwick_store pellwick_import
                       SMOKE "--benchmark_filter=/1/|/1000/")
