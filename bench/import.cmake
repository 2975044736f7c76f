pellwick_add_benchmark(import ${CMAKE_CURRENT_LIST_DIR}/import.cpp LINKS pellwick_import)
# The synthetic lapping trace of the model tests.
target_sources(import PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/model/support_SyntheticTrace.cpp)
target_include_directories(import PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/model)
