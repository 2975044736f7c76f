pellwick_add_benchmark(torvix_link ${CMAKE_CURRENT_LIST_DIR}/torvix_link.cpp LINKS pellwick_devices
                       SMOKE "--benchmark_filter=/8192/")
# The simulated lap timer of the link's tests, behind a pseudo-terminal.
target_include_directories(torvix_link PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/devices/torvix)
