pellwick_add_benchmark(lap_records ${CMAKE_CURRENT_LIST_DIR}/lap_records.cpp LINKS pellwick_import pellwick_store)
# The DRK image writer of the parser tests and the package and gzip writers of the import tests.
target_include_directories(lap_records PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/import/aim
                           ${PROJECT_SOURCE_DIR}/tests/core/import/package ${PROJECT_SOURCE_DIR}/tests/core/import)
