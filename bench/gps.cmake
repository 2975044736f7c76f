pellwick_add_benchmark(gps ${CMAKE_CURRENT_LIST_DIR}/gps.cpp LINKS pellwick_model
                       SMOKE "--benchmark_filter=/10$|Plain")
# The synthetic lapping trace of the model tests.
target_sources(gps PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/model/support_SyntheticTrace.cpp)
target_include_directories(gps PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/model)
