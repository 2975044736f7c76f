pellwick_add_benchmark(drk ${CMAKE_CURRENT_LIST_DIR}/drk.cpp LINKS pellwick_import
                       SMOKE "--benchmark_filter=/4/30/")
# The DRK/GPK image writer of the parser tests.
target_include_directories(drk PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/import/aim)
