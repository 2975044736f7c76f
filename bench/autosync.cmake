pellwick_add_benchmark(autosync "${CMAKE_CURRENT_LIST_DIR}/autosync.cpp" LINKS pellwick_autosync)
# The tests' clip writer makes the half-hour clip.
target_sources(autosync PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/MediaClipWriter.cpp)
target_include_directories(autosync PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
