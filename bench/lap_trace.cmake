pellwick_add_benchmark(lap_trace "${CMAKE_CURRENT_LIST_DIR}/lap_trace.cpp" LINKS pellwick_tracks pellwick_store pellwick_import)
# The oval run of the split-point window tests.
target_include_directories(lap_trace PRIVATE ${PROJECT_SOURCE_DIR}/tests/app/windows/tracks)
