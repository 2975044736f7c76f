pellwick_add_benchmark(import_memory ${CMAKE_CURRENT_LIST_DIR}/import_memory.cpp LINKS pellwick_import pellwick_store
                       SMOKE "--benchmark_filter=DrkHour|CsvHourGz")
# The DRK image writer of the parser tests and the recording shapes' gzip writer.
target_include_directories(import_memory PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/import/aim
                           ${PROJECT_SOURCE_DIR}/tests/core/import)
