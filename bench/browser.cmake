pellwick_add_benchmark(browser "${CMAKE_CURRENT_LIST_DIR}/browser.cpp" LINKS pellwick_windows pellwick_store pellwick_import)
