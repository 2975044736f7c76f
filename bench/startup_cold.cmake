# A smoke run starts the program once (a first start): each start is seconds of CPU in the
# sanitizer build.
pellwick_add_benchmark(startup_cold ${CMAKE_CURRENT_SOURCE_DIR}/startup_cold.cpp LINKS pellwick_import pellwick_store Qt5::Sql
                       SMOKE "--benchmark_filter=FirstStart")
add_dependencies(startup_cold pellwick pellwick_sampledata)
target_compile_definitions(startup_cold PRIVATE PELLWICK_PROGRAM="$<TARGET_FILE:pellwick>")
