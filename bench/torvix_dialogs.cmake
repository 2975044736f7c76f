pellwick_add_benchmark(torvix_dialogs ${CMAKE_CURRENT_LIST_DIR}/torvix_dialogs.cpp LINKS pellwick_windows
                       SMOKE "--benchmark_filter=/8192/")
# The simulated lap timer of the link's tests, behind a pseudo-terminal.
target_include_directories(torvix_dialogs PRIVATE ${PROJECT_SOURCE_DIR}/tests/core/devices/torvix)
