pellwick_add_benchmark(settings ${CMAKE_CURRENT_LIST_DIR}/settings.cpp LINKS pellwick_app)
