pellwick_add_benchmark(torvix ${CMAKE_CURRENT_LIST_DIR}/torvix.cpp LINKS pellwick_import SMOKE "--benchmark_filter=/60")
# The Torvix file builders of the parser tests.
target_include_directories(torvix PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/import/torvix)
